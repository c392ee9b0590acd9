// VLIBCBdbGet: reads the value of a key, unscrambled.
#include <db_185.h>
#include <errno.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Looks the key up and hands the value to VLIBCBdbDbtCopyout, which grows the caller's buffer,
// unscrambles into it and adds a zero byte that *pcbData does not count. A missing key gives
// VLIBERR_NOT_FOUND and leaves the buffer untouched.
extern "C" int VLIBCBdbGet(BdbHandle *pDb, const void *pKey, size_t cbKey, void **ppData, size_t *pcbData)
{
    if (!pDb || !pDb->db || !pKey || !cbKey || !ppData || !pcbData) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DB *db = static_cast<DB *>(pDb->db);
    DBT key = {const_cast<void *>(pKey), cbKey};
    DBT val = {nullptr, 0};
    int r = db->get(db, &key, &val, 0);
    if (r < 0) {
        int err = errno;
        VEMO_LOG("errno=%d/%m, db->get failed.", err);
        VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_DB_GET, false, false));
        return -1;
    }
    if (r > 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    // val points at the library's own memory, so the caller gets a copy.
    BdbDbt out = {val.data, val.size};
    return VLIBCBdbDbtCopyout(&out, ppData, pcbData, 1);
}

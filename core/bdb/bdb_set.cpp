// VLIBCBdbSet: stores a value scrambled; a '#' key replaces its records.
#include <db_185.h>
#include <errno.h>

#include <vector>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbSet(BdbHandle *pDb, const void *pKey, size_t cbKey, const void *pData, size_t cbData)
{
    if (!pDb || !pDb->db || !pKey || !pData || !cbKey || !cbData) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::BdbMarkChanging(pDb);
    DB *db = static_cast<DB *>(pDb->db);
    // Most values are a line of a source file: scrambled on the stack.
    unsigned char small[512];
    std::vector<unsigned char> large;
    unsigned char *scrambled = small;
    if (cbData > sizeof small) {
        large.resize(cbData);
        scrambled = large.data();
    }
    if (!vemo::BdbScramble(static_cast<const unsigned char *>(pData), scrambled, cbData)) return -1;
    DBT key = {const_cast<void *>(pKey), cbKey};
    if (static_cast<const char *>(pKey)[0] == '#') {
        // Bookkeeping records hold one value: drop every older one first.
        if (db->del(db, &key, 0) < 0) {
            int err = errno;
            VEMO_LOG("errno=%d/%m, db->del failed.", err);
            VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_DB_DEL, true, false));
            return -1;
        }
    }
    DBT val = {scrambled, cbData};
    int r = db->put(db, &key, &val, 0);
    if (r < 0) {
        int err = errno;
        VEMO_LOG("errno=%d/%m, db->put failed.", err);
        VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_DB_PUT, true, false));
        return -1;
    }
    if (r != 0) {
        VEMO_SET_ERR(VLIBERR_DB_PUT);
        return -1;
    }
    return 0;
}

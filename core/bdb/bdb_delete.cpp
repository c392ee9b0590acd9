// VLIBCBdbDelete: deletes every record of a key.
#include <db_185.h>
#include <errno.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Removes a key through the library's del and tells a library error (negative result) from a key
// that is not there (positive, VLIBERR_NOT_FOUND).
extern "C" int VLIBCBdbDelete(BdbHandle *pDb, const void *pKey, size_t cbKey)
{
    if (!pDb || !pDb->db || !pKey || !cbKey) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Comes before the delete, so the change is announced even when del then fails or finds
    // nothing.
    vemo::BdbMarkChanging(pDb);
    DB *db = static_cast<DB *>(pDb->db);
    DBT key = {const_cast<void *>(pKey), cbKey};
    int r = db->del(db, &key, 0);
    if (r < 0) {
        int err = errno;
        VEMO_LOG("errno=%d/%m, db->del failed.", err);
        VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_DB_DEL, true, false));
        return -1;
    }
    if (r > 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    return 0;
}

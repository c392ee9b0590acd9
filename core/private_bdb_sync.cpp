// Writes a handle's changed pages out to its file.
#include <db_185.h>
#include <errno.h>

#include "private/vemo_bdb_sync.h"
#include "private/vemo_log.h"
#include "vemo_bdb.h"

namespace vemo {

int BdbSync(BdbHandle *pDb)
{
    if (!pDb || !pDb->db) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The library writes the changed pages and syncs the file itself (its
    // fdatasync keeps the data and the size); a handle that never wrote a
    // page has nothing of its own to sync.
    DB *db = static_cast<DB *>(pDb->db);
    if (db->sync(db, 0) != 0) {
        int err = errno;
        VEMO_LOG("errno=%d/%m, the database could not be written out.", err);
        VEMO_SET_ERR(BdbErrnoCode(err, VLIBERR_WRITE, true, false));
        return -1;
    }
    return 0;
}

}  // namespace vemo

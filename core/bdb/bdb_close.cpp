// VLIBCBdbClose: closes a database and frees its handle; a file the handle
// changed is marked clean once the library has written it out.
#include <db_185.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbClose(BdbHandle *pDb)
{
    if (!pDb) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DB *db = static_cast<DB *>(pDb->db);
    int changed = vemo::BdbMarkTakeChanged(pDb);
    int ret = 0;
    if (db && db->close(db) != 0) {
        int err = errno;
        VEMO_LOG("errno=%d/%m, db->close failed.", err);
        VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_WRITE, true, true));
        ret = -1;
    }
    if (changed >= 0) {
        if (ret == 0) vemo::BdbMarkSet(changed);
        close(changed);
    }
    free(pDb);
    return ret;
}

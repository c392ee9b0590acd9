// VLIBCBdbDeprecatedGet: the database's replaced mark.
#include "vemo_bdb.h"
#include "vlibc_bdb.h"

// Returns the stored number itself, or -1 when it cannot be read.
extern "C" int VLIBCBdbDeprecatedGet(BdbHandle *pDb)
{
    int32_t flag = 0;
    if (vemo::BdbGetInt32(pDb, BDB_KEY_DEPRECATED, sizeof BDB_KEY_DEPRECATED, &flag) != 0) return -1;
    return flag;
}

// VLIBCBdbDeprecatedSet: marks a database as replaced (or not).
#include "vemo_bdb.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbDeprecatedSet(BdbHandle *pDb, int flag)
{
    return vemo::BdbSetInt32(pDb, BDB_KEY_DEPRECATED, sizeof BDB_KEY_DEPRECATED, flag);
}

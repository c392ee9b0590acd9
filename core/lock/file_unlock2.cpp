// VLIBCFileUnlock2: drop one take of each named lock bit of both words.
#include "vlibc_lock.h"

#include "vemo_lock_table.h"

extern "C" int VLIBCFileUnlock2(int lockBits, int lockBits2)
{
    return vemo::FileLockRelease(vemo::RowBits(lockBits, lockBits2));
}

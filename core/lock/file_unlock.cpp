// VLIBCFileUnlock: drop one take of each named lock bit.
#include "vlibc_lock.h"

#include "vemo_lock_table.h"

extern "C" int VLIBCFileUnlock(int lockBits) { return vemo::FileLockRelease(vemo::RowBits(lockBits, 0)); }

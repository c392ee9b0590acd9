// Writes what a database handle has changed out to its file before the
// handle is closed, for owners that must have the file say something (for
// example "rebuild me") before they change its source file.
#ifndef VEMO_PRIVATE_BDB_SYNC_H
#define VEMO_PRIVATE_BDB_SYNC_H

#include "vlibc_bdb.h"

namespace vemo {

// Writes the handle's changed pages to its file and syncs the file.
// 0, or -1 (0x0D00 no handle; 0x2900 no space, 0x6C00 EIO, else 0x0B00).
int BdbSync(BdbHandle *pDb);

}  // namespace vemo

#endif

// Opens a B-tree file with a page cache of a chosen size, for owners that
// fill a large file at once: with the library's small default cache every
// page beyond it is written out and read back again while the file fills.
// The cache changes nothing in the file's bytes.
#ifndef VEMO_PRIVATE_BDB_OPEN_H
#define VEMO_PRIVATE_BDB_OPEN_H

#include <stddef.h>

#include "vlibc_bdb.h"

namespace vemo {

// VLIBCBdbOpen with a cache of `cacheBytes` for the handle (0: the
// library's default).
BdbHandle *BdbOpenCached(const char *szPath, int flags, int duplicates, size_t cacheBytes);

}  // namespace vemo

#endif

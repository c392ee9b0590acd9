// The stored spelling of a name in a cache name file.
#ifndef VEMO_SPELLING_H
#define VEMO_SPELLING_H

#include <stddef.h>

#include "vlibc_bdb.h"

namespace vemo::accounts {

// 1 when the upper-cased name is a key of the name file, its value's text
// before the first ':' copied to out (unless out is NULL); else 0 with
// `missing` (absent), 0x4000 (no ':') or 0x0100 (does not fit).
int StoredSpelling(BdbHandle *name, const char *upper, size_t cch, char *out, size_t cbOut, int missing);

}  // namespace vemo::accounts

#endif

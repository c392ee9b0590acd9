// Shared by the Berkeley DB wrapper: the value scrambler, errno mapping,
// 32-bit stored numbers and the library's message routing.
#ifndef VEMO_PRIVATE_BDB_H
#define VEMO_PRIVATE_BDB_H

#include <stddef.h>
#include <stdint.h>

#include "vlibc_bdb.h"

namespace vemo {

// The wrapper's scrambler: byte for byte, position dependent, its own
// inverse. `in` and `out` may be the same buffer.
bool BdbScramble(const unsigned char *in, unsigned char *out, size_t n);

// EIO 0x6C00, EINTR 0xA700, ENOSPC 0x2900 (when `with_nospc`), EROFS 0x8400
// (when `with_rofs`), anything else `fallback`.
int BdbErrnoCode(int err, int fallback, bool with_nospc, bool with_rofs);

// 32-bit little-endian numbers as the bookkeeping records store them.
void BdbStoreInt32(unsigned char out[4], int32_t v);
int32_t BdbLoadInt32(const unsigned char in[4]);

// Reads a bookkeeping record that must hold one 32-bit number.
// 0, or -1 (the code of VLIBCBdbGet; 0x4000 when the value is not 4 bytes).
int BdbGetInt32(BdbHandle *db, const void *key, size_t key_size, int32_t *value);
// Stores one 32-bit number under a bookkeeping key (VLIBCBdbSet).
int BdbSetInt32(BdbHandle *db, const void *key, size_t key_size, int32_t value);

// Sends the library's own messages for this database to syslog (debug)
// instead of standard error. `internal` is the 1.85 handle's internal field.
void BdbRouteMessages(void *internal);

}  // namespace vemo

#endif

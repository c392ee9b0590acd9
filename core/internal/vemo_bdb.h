// Shared by the Berkeley DB wrapper: the value scrambler, errno mapping,
// 32-bit stored numbers and the library's message routing.
#ifndef VEMO_PRIVATE_BDB_H
#define VEMO_PRIVATE_BDB_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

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

// The descriptor of the handle's open file, or -1.
int BdbFd(const BdbHandle *db);

// The clean mark of a database file: an extended attribute holding the size
// and modification time the file had when this wrapper last closed it after
// changing it, or last found it sound with the library's verify. A file
// whose size and time still match its mark has not been written since by
// anything but this wrapper, so it need not be verified again.
bool BdbMarkMatches(int fd, const struct stat &st);
// Marks the file as it is now; false when the file system or the process
// cannot keep the mark (the file is then verified at every check).
bool BdbMarkSet(int fd);
// Before the first change through a handle: the mark goes, so that a change
// cut short (a kill, a power cut) leaves a file without one.
void BdbMarkChanging(BdbHandle *db);
// At close: a new descriptor of the file when the handle changed it, to
// mark the file once the library has written it out; else -1. The handle is
// forgotten either way.
int BdbMarkTakeChanged(BdbHandle *db);

}  // namespace vemo

#endif

// The slot walk shared by the operations of the pool meta area, and the
// lookup that tells whether a record was found.
#ifndef VEMO_POOL_META_SCAN_H
#define VEMO_POOL_META_SCAN_H

#include <sys/types.h>

#include <functional>

#include "private/vemo_log.h"
#include "vemo_pool_meta.h"

namespace vemo::spaces {

struct PoolMetaSlot {
    off_t start;      // offset of the slot's key field
    const char *key;  // NUL-terminated
    const char *value;
    bool free;
};

// Reads the slots from the descriptor's position until the header's count
// of live slots has been seen. `visit` sees every slot read (free ones too)
// and returns true to stop there. 1 stopped, 0 all live slots seen (the
// position is then right after the last slot read, `*end`), -1 on a read
// error (logged).
int PoolMetaScan(POOL_META_HANDLE *handle, const std::function<bool(const PoolMetaSlot &)> &visit,
                 off_t *end = nullptr);

// The offset of the live slot holding `key` (its key field) in `*at`: 1
// found, 0 absent, -1 on a read error (logged).
int PoolMetaFindLive(POOL_META_HANDLE *handle, const char *key, off_t *at);

// Writes a NUL-padded 1024-byte field at the descriptor's position; 0 / -1.
int PoolMetaFieldWrite(int fd, const char *text);

// One lookup of `query` in a pool's area: 1 found (copied into the buffer),
// 0 absent (the buffer untouched), -1 on error (logged).
int PoolMetaLookup(const char *vgPath, const POOL_META_QUERY *query, char *buf, int size);

}  // namespace vemo::spaces

#endif

// The slot walk of the pool meta area.
#include <string.h>
#include <unistd.h>

#include <vector>

#include "vemo_pool_meta_scan.h"
#include "vemo_space_field.h"

namespace vemo::spaces {

// Reads slots from the current offset, which must be the first slot, and shows each one to the
// visitor, free slots included. Returns 1 when the visitor stops the scan, 0 when all live slots
// were seen and -1 on a read error.
int PoolMetaScan(POOL_META_HANDLE *handle, const std::function<bool(const PoolMetaSlot &)> &visit, off_t *end)
{
    std::vector<char> key(POOL_META_FIELD_SIZE), value(POOL_META_FIELD_SIZE);
    uint32_t live = 0;
    // Free slots do not count: with a count of 2 and slots live, free, live, three are read.
    while (live < handle->header.count) {
        const off_t start = lseek(handle->fd, 0, SEEK_CUR);
        if (start < 0 || space_int_string_read(handle->fd, key.data(), POOL_META_FIELD_SIZE, VEMO_HERE) != 0 ||
            space_int_string_read(handle->fd, value.data(), POOL_META_FIELD_SIZE, VEMO_HERE) != 0) {
            VEMO_LOG("failed to read meta from %s ", handle->szName);
            return -1;
        }
        key.back() = '\0';
        value.back() = '\0';
        // The slot points into the two buffers, which the next round overwrites, so a visitor must
        // copy what it keeps.
        PoolMetaSlot slot{start, key.data(), value.data(), strcmp(key.data(), POOL_META_DELETED_KEY) == 0};
        if (!slot.free) ++live;
        if (visit(slot)) return 1;
    }
    // Set only when the scan ran to its end; a stopped or failed scan leaves it alone.
    if (end) *end = lseek(handle->fd, 0, SEEK_CUR);
    return 0;
}

// Passes on the scan's 1, 0 or -1 and sets at, the offset of the slot's key field, only on a
// match.
int PoolMetaFindLive(POOL_META_HANDLE *handle, const char *key, off_t *at)
{
    return PoolMetaScan(handle, [&](const PoolMetaSlot &slot) {
        if (slot.free || strcmp(slot.key, key) != 0) return false;
        *at = slot.start;
        return true;
    });
}

int PoolMetaFieldWrite(int fd, const char *text)
{
    return space_text_field_write(fd, text, POOL_META_FIELD_SIZE, VEMO_HERE);
}

}  // namespace vemo::spaces

// VEMOEASOpen: locks an attribute stream and reads it into a new handle.
#include <stdlib.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

// Builds a handle in a fixed order: lock first, then size, then content, so that the content is
// read under the lock. An empty file becomes a new stream in memory, and other files must pass
// both the header and the entry checks. The descriptor stays the caller's and is not closed here,
// even on failure.
extern "C" EAS_HANDLE *VEMOEASOpen(int fd, int lockType)
{
    if (fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *h = static_cast<EAS_HANDLE *>(calloc(1, sizeof(EAS_HANDLE)));
    if (!h) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    h->fd = fd;
    h->lock = EAS_LOCK_NONE;
    if (VEMOEASLockSet(h, lockType) != 0) {
        free(h);
        return nullptr;
    }
    off_t size = lseek(fd, 0, SEEK_END);
    int rc;
    if (size < 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        rc = -1;
    } else if (size == 0) {
        vemo::eas::InitNew(h);
        rc = VEMOEASAllocEntry(h, 5);
    } else {
        rc = vemo::eas::ReadHeader(h, static_cast<uint64_t>(size));
        if (rc == 0) rc = vemo::eas::ReadEntries(h);
    }
    if (rc != 0) {
        // Also right after a failed ReadHeader, when no entries exist yet.
        vemo::eas::FreeEntries(h);
        VEMOEASLockSet(h, EAS_LOCK_NONE);
        free(h);
        return nullptr;
    }
    return h;
}

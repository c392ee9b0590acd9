// VEMOEASGetCount: the number of attributes of a stream.
#include <unistd.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

// Reads the attribute count from the header under a read lock, using a temporary handle on the
// stack. An empty file counts as 0, and the entry table itself is not read, so nothing needs
// freeing.
extern "C" int VEMOEASGetCount(int fd)
{
    if (fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    EAS_HANDLE h = {};
    h.fd = fd;
    h.lock = EAS_LOCK_NONE;
    if (VEMOEASLockSet(&h, EAS_LOCK_READ) != 0) return -1;
    off_t size = lseek(fd, 0, SEEK_END);
    int rc = 0;
    if (size < 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        rc = -1;
    } else if (size > 0) {
        rc = vemo::eas::ReadHeader(&h, static_cast<uint64_t>(size)) == 0 ? h.nAttrs : -1;
    }
    VEMOEASLockSet(&h, EAS_LOCK_NONE);
    return rc;
}

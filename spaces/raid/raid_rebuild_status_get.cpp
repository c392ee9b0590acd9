// raid_rebuild_status_get: the resync or recovery progress of an open array.
#include <errno.h>
#include <string.h>

#include "platform/md_device.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Clears the record first, so an idle array returns 0 with state 0 and zero counts, and a failed
// query leaves no old values behind.
extern "C" int raid_rebuild_status_get(int fd, RAID_SYNC_STATUS *pSync)
{
    if (!VEMO_ARG_OK(0 <= fd && NULL != pSync, fd)) return -1;
    memset(pSync, 0, sizeof *pSync);
    uint64_t answer[3] = {0, 0, 0};
    if (vemo::platform::MdGetSyncStatus(fd, answer) != 0) {
        if (errno == ENODEV) {
            VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        } else {
            VEMO_LOG("Failed to ioctl for sync status, errno=%m");
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        return -1;
    }
    if (answer[0] == 0) return 0;
    pSync->ullDone = answer[1];
    pSync->ullTotal = answer[2];
    // State 1 means some work is done, 2 that a sync is reported with a done count of 0: an answer
    // of {1, 0, 500} gives state 2 with a total of 500.
    pSync->state = answer[1] ? 1 : 2;
    return 0;
}

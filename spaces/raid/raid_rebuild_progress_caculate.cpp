// raid_rebuild_progress_caculate: the summed sync progress of md arrays.
#include <fcntl.h>
#include <unistd.h>

#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Opens each array in turn, reads its progress through raid_rebuild_status_get and sums the
// counts. One array that fails ends the whole call with -1, and the outputs are written only after
// the last one was read. With nothing syncing both sums are 0, so a caller must test the total
// before dividing by it.
extern "C" int raid_rebuild_progress_caculate(const SzList *pPaths, uint64_t *pullDone, uint64_t *pullTotal)
{
    if (!VEMO_ARG_OK(NULL != pPaths && NULL != pullDone && NULL != pullTotal, 0)) return -1;
    uint64_t done = 0, total = 0;
    for (int i = 0; i < pPaths->nItem; ++i) {
        const char *path = VLIBCSzListGet(pPaths, i);
        vemo::UniqueFd fd(vemo::spaces::DeviceOpen(path, O_RDONLY));
        if (fd.get() < 0) {
            VEMO_LOG("Failed to open %s, errno=%m", path);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        RAID_SYNC_STATUS sync{};
        if (raid_rebuild_status_get(fd.get(), &sync) != 0) {
            VEMO_LOG("Failed to get rebuilding status for %s, errno=0X%X", path, VLIBCErrorStateCode());
            return -1;
        }
        // State 2 has nothing done yet and so adds only to the total: one array at 50 of 100 and
        // another in state 2 with 200 give 50 of 300. State 0 adds nothing.
        if (sync.state == 1) {
            done += sync.ullDone;
            total += sync.ullTotal;
        } else if (sync.state == 2) {
            total += sync.ullTotal;
        }
    }
    *pullDone = done;
    *pullTotal = total;
    return 0;
}

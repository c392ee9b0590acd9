// raid_rebuild_wait: waits until an array's resync or rebuild is over and
// judges the status it ends in.
#include "platform/scaled_sleep.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

namespace {

// Milliseconds handed to the scaled sleep between two polls; the first poll comes without a wait.
constexpr unsigned long long kPollMs = 30000;
// Counted over the whole wait, not in a row: a good read does not reset the count, and the sixth
// failure gives up.
constexpr int kMaxFailedReads = 6;
// The test below uses <= on a count that starts at 0, so up to six degraded polls are waited out.
constexpr int kMaxDegradedSettles = 5;

}  // namespace

// Polls raid_info_get until no sync is reported, then returns 0 if the final status has a bit of
// statusMask, or if the mask is 0. It blocks the caller with no overall time limit while a sync
// goes on.
extern "C" int raid_rebuild_wait(const char *szMdPath, int statusMask)
{
    if (!szMdPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int failedReads = 0, degradedSeen = 0;
    for (bool first = true;; first = false) {
        if (!first) vemo::platform::ScaledSleepMs(kPollMs);
        RAID_INFO *info = nullptr;
        const int rc = raid_info_get(szMdPath, &info);
        if (rc != 1) {
            raid_info_free(info);
            if (++failedReads >= kMaxFailedReads) {
                VEMO_LOG("Failed to get %s info, error=[0x%X], return=%d, retry=%d", szMdPath, VLIBCErrorStateCode(),
                         rc, failedReads);
                return -1;
            }
            continue;
        }
        // The values are copied out because the record is freed before they are judged.
        const int status = info->status;
        const bool syncing = info->sync.state != 0;
        // True when every slot not counted as spare is active, for example 4 disks, 1 spare and 3
        // active. A degraded status alongside such counts is polled again before it is believed.
        const bool settling = info->raidDisks - info->spareDisks == info->activeDisks;
        raid_info_free(info);
        if (syncing) continue;
        if (settling && status == RAID_STATUS_DEGRADED && degradedSeen <= kMaxDegradedSettles) {
            ++degradedSeen;
            continue;
        }
        if (statusMask == 0 || (status & statusMask)) return 0;
        VEMO_LOG("%s build error, status is %d, rebuilding: %d", szMdPath, status, syncing ? 1 : 0);
        return -1;
    }
}

// raid_remove_disk: takes a member out of an array, failing it first when asked.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/scaled_sleep.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_by_name_allowed.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

namespace {

constexpr int kActiveStates = RAID_DISK_IN_SYNC | RAID_DISK_SPARE_SLOT | RAID_DISK_SPARE;
constexpr int kFaultRounds = 6;

// 1 while the device is still an active member, 0 when not, -1 on failure.
int StillActive(const char *szMdPath, const char *szDevPath)
{
    RAID_DISK *list = nullptr;
    if (raid_disk_list_get(szMdPath, &list) != 0) {
        VEMO_LOG("Failed to get disk list for %s, errno=0X%X", szMdPath, VLIBCErrorStateCode());
        raid_disk_list_free(list);
        return -1;
    }
    int active = 0;
    for (const RAID_DISK *d = list; d; d = d->next)
        if (strcmp(d->szPath, szDevPath) == 0 && (d->state & kActiveStates)) active = 1;
    raid_disk_list_free(list);
    return active;
}

}  // namespace

extern "C" int raid_remove_disk(const char *szMdPath, const char *szDevPath, int faultFirst)
try {
    if (!szMdPath || !szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // A member whose disk is gone has no node left to name it by: mdadm
    // takes it as one of the array's detached members.
    struct stat st;
    const std::string target =
        vemo::spaces::DeviceStat(szDevPath, &st) != 0 && errno == ENOENT ? "detached" : szDevPath;
    std::string cmd;
    if (faultFirst) {
        const int err = vemo::raid::RunMdadm({szMdPath, "-f", target}, &cmd);
        if (err != 0) {
            VEMO_LOG("Failed to remove '%s' from '%s', WEXITSTATUS(err) = %d, err = %d", szDevPath, szMdPath, err, err);
            return -1;
        }
        for (int round = 1;; ++round) {
            const int active = StillActive(szMdPath, szDevPath);
            if (active < 0) return -1;
            if (active == 0) break;
            if (round == kFaultRounds) {
                VEMO_LOG("Failed to fault dev %s, errno=0X%X", szDevPath, VLIBCErrorStateCode());
                return -1;
            }
            vemo::platform::ScaledSleepMs(1000);
        }
    }
    // The long option: Debian's mdadm 4.2 takes "MD -r DEV" without an error
    // and removes nothing.
    const int err = vemo::raid::RunMdadm({szMdPath, "--remove", target}, &cmd);
    if (err != 0) {
        VEMO_LOG("Failed to remove '%s' from '%s' by '%s', WEXITSTATUS(err) = %d", szDevPath, szMdPath, cmd.c_str(),
                 err);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

// raid_dev_count_change: grows the number of raid devices of an array.
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "platform/scaled_sleep.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_fs_info.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"

namespace {

// Reads the array's present device count, adds diskCount to it and has mdadm grow the array to the
// total. RAID5 and RAID6 also get a backup file in this folder, named by array number and time,
// and are not grown when it cannot be prepared.
constexpr const char *kBackupDir = "/etc/raid/bkp_reshape";

// "--backup-file=..." for a reshape of RAID5/6, "" when the directory
// cannot be made.
std::string BackupOption(int mdNum)
{
    // The mode is set again after the folder is made, so a folder that was already there also ends
    // up open to its owner only.
    if (fs_mkdir_p(kBackupDir, nullptr, 0, 0, 0, 0700) != 0 || vemo::EntryChmod(kBackupDir, 0700) != 0) {
        VEMO_LOG("Failed to create %s, errno=%m", kBackupDir);
        return "";
    }
    struct tm tmNow;
    char stamp[32];
    if (!vemo::LocalTime(vemo::NowSeconds(), &tmNow) || strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tmNow) == 0)
        return "";
    return std::string("--backup-file=") + kBackupDir + "/md" + std::to_string(mdNum) + "_" + stamp;
}

}  // namespace

extern "C" int raid_dev_count_change(const char *szMdPath, int diskCount)
try {
    if (!szMdPath || diskCount <= 0) {
        VEMO_LOG("Bad parameters: diskCount=%d ", diskCount);
        return -1;
    }
    RAID_INFO *info = nullptr;
    if (raid_info_get(szMdPath, &info) != 1) {
        VEMO_LOG("Failed to get RAID '%s' info. Can not add disk into it. ", szMdPath);
        raid_info_free(info);
        return -1;
    }
    // These values are copied out because the record is freed before the command is built.
    const int level = info->level, mdNum = info->mdNum;
    // diskCount is the number to add, not the new total: 4 devices and a diskCount of 2 give
    // "-n6".
    const long long total = static_cast<long long>(info->raidDisks) + diskCount;
    raid_info_free(info);
    std::vector<std::string> args{"--grow", szMdPath, "-n" + std::to_string(total)};
    // A mirror's new slots stay missing until members join them: mdadm
    // leaves a mirror degraded so only when forced.
    if (level == RAID_LEVEL_1) args.push_back("--force");
    if (level == RAID_LEVEL_5 || level == RAID_LEVEL_6) {
        const std::string backup = BackupOption(mdNum);
        // The backup file holds stripes that the reshape overwrites in place, so an interrupted
        // one can be resumed. Without it the call fails before mdadm has touched the array.
        if (backup.empty()) return -1;
        args.push_back(backup);
    }
    std::string cmd;
    const int err = vemo::raid::RunMdadm(args, &cmd);
    if (err != 0) {
        VEMO_LOG("mdadm failed to [%s], errno=%d", cmd.c_str(), err);
        return -1;
    }
    // Only a successful grow waits here, so callers should expect the call to block beyond mdadm's
    // own run.
    vemo::platform::ScaledSleepMs(2000);
    return 0;
}
VEMO_GUARD_END(-1)

// raid_add: adds a device to an array (a spare or a rebuild; linear grows).
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"

namespace {

constexpr const char *kAddLog = "/tmp/raid_add.log";

// Replaces the add log with mdadm's output. The log has a fixed name in
// /tmp: whatever else is there (a link, a hard link to another file,
// someone's own file) is removed and the log made anew.
void WriteAddLog(const std::string &text)
{
    vemo::UniqueFd fd = vemo::FixedFileOpenWrite(kAddLog, O_WRONLY | O_TRUNC, 0600);
    if (!fd.valid()) return;
    if (!vemo::WriteFull(fd.get(), text.data(), text.size())) VEMO_LOG("Failed to write %s, errno=%m", kAddLog);
}

}  // namespace

extern "C" int raid_add(const char *szMdPath, const char *szDevPath)
try {
    if (!szMdPath || !szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    RAID_INFO *info = nullptr;
    if (raid_info_get(szMdPath, &info) != 1) {
        VEMO_LOG("Failed to get RAID '%s' info. Can not add disk into it. ", szMdPath);
        raid_info_free(info);
        return -1;
    }
    const int level = info->level;
    raid_info_free(info);
    std::vector<std::string> args;
    std::string output;
    vemo::RunOptions opt;
    bool logged = false;
    switch (level) {
    case RAID_LEVEL_1:
    case RAID_LEVEL_5:
    case RAID_LEVEL_6:
    case RAID_LEVEL_10:
        args = {szMdPath, "-a", szDevPath};
        opt.output = &output;
        opt.merge_stderr = true;
        logged = true;
        break;
    case RAID_LEVEL_LINEAR:
        args = {"--grow", szMdPath, "-a", szDevPath};
        break;
    default:
        VEMO_LOG("Bad raid level to add disk: %d", level);
        return -1;
    }
    std::string cmd;
    const int err = vemo::raid::RunMdadm(args, &cmd, opt);
    if (logged) WriteAddLog(output);
    if (err != 0) {
        VEMO_LOG("Failed to '%s', WEXITSTATUS(err) = %d, ret = %d", cmd.c_str(), err, -1);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

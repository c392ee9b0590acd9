// lvm_rm_lvpath: removes the LV found on a PV with its snapshots' mounts,
// then its VG and the PV.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "platform/scaled_sleep.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

namespace {

// Runs a step of the removal; a failure is logged and the removal goes on.
void Step(const std::vector<std::string> &argv)
{
    if (vemo::lvm::Run(argv) != 0) VEMO_LOG("Failed to %s", vemo::CommandText(argv).c_str());
}

// The first three columns of a /proc/mounts row.
struct MountEntry {
    std::string device, dir, type;
};

}  // namespace

// Takes the stack down from the top: snapshot mounts and snapshots, then the LV, its VG and last
// the PV, since each lies on the next. Failed steps are only logged, so 0 does not prove that all
// is gone.
extern "C" int lvm_rm_lvpath(const char *szPVPath)
try {
    if (!szPVPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    char szLVPath[512];
    // lvm_get_lvpath gives -1 both for a PV without an LV and for a failed query; either way
    // nothing is removed and the call succeeds.
    if (lvm_get_lvpath(szPVPath, szLVPath, sizeof szLVPath) != 0) return 0;
    std::ifstream in("/proc/mounts");
    if (!in) {
        VEMO_LOG("Failed to open %s", "/proc/mounts");
        return -1;
    }
    std::vector<MountEntry> snapshots;
    // Snapshots are told by name: for "/dev/vg1/lv" the prefix is "/dev/vg1/lvs", which matches
    // "/dev/vg1/lvs1" but not the LV itself.
    const std::string prefix = std::string(szLVPath) + "s";
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry m;
        if (!(fields >> m.device >> m.dir >> m.type)) continue;
        if (m.type != "aufs" && m.device.compare(0, prefix.size(), prefix) == 0) snapshots.push_back(m);
    }
    // The list was completed first because each umount changes /proc/mounts.
    for (const MountEntry &m : snapshots) {
        Step({"/bin/umount", "-f", "-k", m.dir});
        // Gives the unmount time to finish, as rmdir fails on a directory that is still a mount
        // point.
        vemo::platform::ScaledSleepMs(1000);
        if (vemo::EntryRemove(m.dir.c_str(), AT_REMOVEDIR) != 0) VEMO_LOG("Failed to rmdir(%s)", m.dir.c_str());
        Step({"/sbin/lvremove", "-f", m.device});
    }
    Step({"/sbin/lvremove", "-f", szLVPath});
    const char *slash = strrchr(szLVPath, '/');
    if (!slash) {
        VEMO_LOG("szLVPath=[%s]", szLVPath);
        return -1;
    }
    // "/dev/vg1/lv" is cut at its last slash to "/dev/vg1".
    const std::string vgPath(szLVPath, static_cast<size_t>(slash - szLVPath));
    Step({"/sbin/vgremove", "-f", vgPath});
    Step({"/sbin/pvremove", "-f", szPVPath});
    return 0;
}
VEMO_GUARD_END(-1)

// lvm_remove_dev: clears what is left of a VG: its device-mapper entries and
// its directory.
#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Gathers the /dev/mapper entries of the VG, removes each from device-mapper and from the
// directory, then deletes the VG's own directory. A null path or one outside "/dev/vg" returns 0
// with nothing done.
extern "C" int lvm_remove_dev(const char *szVGPath)
try {
    if (!szVGPath || strncmp(szVGPath, "/dev/vg", 7) != 0) return 0;
    const int num = vemo::lvm::VgNumber(szVGPath);
    if (num < 0) {
        VEMO_LOG("Failed to parse '%s'", szVGPath);
        return -1;
    }
    // The closing hyphen keeps similar numbers apart: "vg1-" matches "vg1-lv" but not "vg10-lv".
    const std::string prefix = "vg" + std::to_string(num) + "-";
    std::vector<std::string> names;
    vemo::UniqueFd mapper = vemo::DirOpenNoFollow("/dev/mapper");
    if (DIR *dir = mapper.valid() ? fdopendir(mapper.get()) : nullptr) {
        // The stream owns the descriptor from here and closedir closes it; without the release it
        // would be closed twice.
        mapper.release();
        while (struct dirent *e = readdir(dir))
            if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(e->d_name);
        closedir(dir);
    } else {
        VEMO_LOG("Failed to opendir %s, errno=%m", "/dev/mapper");
    }
    // Entries are removed only after the directory has been read, so the walk does not run over a
    // changing directory.
    for (const std::string &name : names) {
        vemo::lvm::Run({"/sbin/dmsetup", "remove", name});
        vemo::EntryRemove(("/dev/mapper/" + name).c_str());
    }
    if (vemo::EntryRemoveTree(szVGPath) != 0) {
        VEMO_LOG("Failed to rm -rf '%s'", szVGPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

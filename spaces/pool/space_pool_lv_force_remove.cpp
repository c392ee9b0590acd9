// space_pool_lv_force_remove: removes what is left of an LV that lvremove
// could not take away: its path under the VG folder and its device-mapper
// node.
#include <errno.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_space_delete.h"

namespace {

constexpr const char *kDmsetupLog = "/var/log/dmsetup_remove_log";

// "/dev/vg<digits>"
bool IsVGPath(const char *szVGPath)
{
    if (strncmp(szVGPath, "/dev/vg", 7) != 0 || !szVGPath[7]) return false;
    for (const char *p = szVGPath + 7; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// A name that stays inside the VG folder.
bool IsLVName(const char *szLVName) { return szLVName[0] && !strchr(szLVName, '/') && !strstr(szLVName, ".."); }

}  // namespace

extern "C" int space_pool_lv_force_remove(const char *szVGPath, const char *szLVName)
try {
    if (!szVGPath || !szLVName || !IsVGPath(szVGPath) || !IsLVName(szLVName)) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::string lvPath = std::string(szVGPath) + "/" + szLVName;
    if (lvPath.size() > 256) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // The path is usually a link to the mapper node: the link goes, not
    // what it points at.
    if (vemo::EntryRemoveTree(lvPath.c_str()) != 0) VEMO_LOG("Failed to remove %s: %m", lvPath.c_str());

    const std::string node = std::string("/dev/mapper/") + (szVGPath + strlen("/dev/")) + "-" + szLVName;
    vemo::RunOptions opt;
    opt.output_file = kDmsetupLog;
    opt.merge_stderr = true;
    return vemo::RunCommand({"/sbin/dmsetup", "remove", node}, opt);
}
VEMO_GUARD_END(-1)

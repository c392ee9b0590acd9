// UPDTStageSystemMigrationCopy: keeps a copy of the patch's boot files in
// /.vemo/patch of the system partition for system migration. Failures are
// only logged.
#include <stdint.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <string>

#include "private/vemo_log.h"
#include "updater/updt_globals.h"
#include "updater/updt_run.h"
#include "updater/updt_stages.h"
#include "updater/analyse/updt_version.h"
#include "vemo_disk.h"
#include "vemo_system_boot.h"

namespace {

using vemo::updt::PathIn;
using vemo::updt::Run;

const char kPatchFolder[] = "/.vemo/patch";
const size_t kNamesSize = 1024;

// Warns when the system partition lacks room for the files; the copy goes
// on. false when the partition cannot be measured.
bool CheckRoom(const char *names, int count)
{
    struct statfs fs;
    if (statfs(UPDT_ROOT_MOUNT, &fs) != 0) {
        VEMO_LOG("failed to statfs %s", UPDT_ROOT_MOUNT);
        VEMO_LOG("not enough space for backup vemo image.");
        return false;
    }
    int64_t available = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_bsize);
    for (int i = 0; i < count; i++) {
        std::string file = PathIn(gszPatchDir, names + i * SYSTEM_PATCH_FILE_NAME_SIZE);
        struct stat st;
        if (stat(file.c_str(), &st) != 0) {
            VEMO_LOG("can't stat file %s", file.c_str());
            break;
        }
        available -= static_cast<int64_t>(st.st_blocks) * 512;
    }
    if (available < 0) VEMO_LOG("not enough space.");
    return true;
}

// Empties the target and copies the files into it. A copy that stopped
// half-way is removed: a partial set must not pass for the boot files.
void CopyFiles(const char *names, int count, const std::string &target)
{
    int status = Run({"/bin/rm", "-rf", target});
    if (status != 0) VEMO_LOG("fail to clear vemo boot folder (%s). WEXITSTATUS()=%d", target.c_str(), status);
    status = Run({"/bin/mkdir", "-p", target});
    if (status != 0) {
        VEMO_LOG("fail to create vemo boot folder (%s). WEXITSTATUS()=%d", target.c_str(), status);
        VEMO_LOG("fail to make vemo boot folder (%s).", target.c_str());
        return;
    }
    for (int i = 0; i < count; i++) {
        const char *name = names + i * SYSTEM_PATCH_FILE_NAME_SIZE;
        std::string file = PathIn(gszPatchDir, name);
        status = Run({"/bin/cp", "-f", file, target});
        if (status != 0) {
            VEMO_LOG("fail to backup image files. file(%s), to path(%s), WEXITSTATUS()=%d", name, target.c_str(),
                     status);
            VEMO_LOG("fail to back up image to %s", target.c_str());
            if (Run({"/bin/rm", "-rf", target}) != 0) VEMO_LOG("remove %s fail [%m]", target.c_str());
            return;
        }
    }
    VEMO_LOG("successfully backup image for System Migration in path (%s).", target.c_str());
}

}  // namespace

void UPDTStageSystemMigrationCopy(void)
{
    char names[kNamesSize] = {};
    int count = 0;
    if (system_patch_file_get(names, sizeof names, &count) != 0 || count < 0 ||
        count * SYSTEM_PATCH_FILE_NAME_SIZE > static_cast<int>(sizeof names)) {
        VEMO_LOG("fail to get system patch file names");
        return;
    }
    char dev[32] = "";
    if (disk_sys_device_path_get(dev, sizeof dev) != 0 || UPDTMountRoot(dev) != 0) {
        VEMO_LOG("fail to mount root partition at %s", UPDT_ROOT_MOUNT);
    } else if (CheckRoom(names, count)) {
        CopyFiles(names, count, std::string(UPDT_ROOT_MOUNT) + kPatchFolder);
    }
    UPDTUmountRoot();
}

// VEMOBootRestoreImages: puts the boot partition back as the last backup of
// this process found it.
#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace {

using Saved = UpdtSaved;

// false when the file could not be put back or removed.
bool RestoreOne(const char *name, Saved saved, bool viaTemp)
{
    using namespace vemo::bootimg;
    std::string target = BootFile(name);
    bool ok = true;
    std::string command;
    switch (saved) {
    case Saved::kSaved:
        ok = StageBootFile(BackupFile(name), name, viaTemp, &command) && (!viaTemp || CommitBootFile(name));
        break;
    case Saved::kAbsent:
        // The image had no predecessor.
        ok = unlink(target.c_str()) == 0 || errno == ENOENT;
        break;
    case Saved::kUntouched:
        break;
    }
    if (!ok) VEMO_LOG("Restore [%s] fail, remove it from vemoboot", name);
    return ok;
}

}  // namespace

extern "C" int VEMOBootRestoreImages(const UpdtPlan *pPlan, const UpdtBackup *pBackup)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan && NULL != pBackup, 0)) return -1;
    std::vector<const char *> names = {VEMO_BOOT_CHECKSUM_FILE};
    uint64_t bytes = FileSize(BackupFile(VEMO_BOOT_CHECKSUM_FILE));
    for (int i = 0; i < pPlan->nRows; i++) {
        if (pPlan->rows[i].fneedupdate != 1) continue;
        names.push_back(pPlan->rows[i].file);
        bytes = std::max(bytes, FileSize(BackupFile(pPlan->rows[i].file)));
    }
    RemoveBootTemps(names);
    // One file at a time, each whole on the medium before its name is
    // switched (where there is room for the largest), the list last.
    const bool viaTemp = BootHasRoom(bytes);
    int result = 0;
    for (int i = 0; i < pPlan->nRows; i++) {
        if (pPlan->rows[i].fneedupdate != 1) continue;
        if (!RestoreOne(pPlan->rows[i].file, pBackup->rowSaved[i], viaTemp)) result = -1;
    }
    if (!RestoreOne(VEMO_BOOT_CHECKSUM_FILE, pBackup->checksumSaved, viaTemp)) result = -1;
    if (!SyncBootPartition()) result = -1;
    return result;
}

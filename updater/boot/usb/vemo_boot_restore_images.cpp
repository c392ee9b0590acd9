// VEMOBootRestoreImages: puts the boot partition back as the last backup of
// this process found it.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace {

using Saved = UpdtSaved;

// false when the file could not be put back or removed.
bool RestoreOne(const char *name, Saved saved)
{
    using namespace vemo::bootimg;
    std::string target = BootFile(name);
    bool ok = true;
    switch (saved) {
    case Saved::kSaved:
        ok = vemo::updt::Run({"/bin/cp", "-f", BackupFile(name), target}) == 0;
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
    if (!VEMO_ARG_OK(NULL != pPlan && NULL != pBackup, 0)) return -1;
    int result = 0;
    for (int i = 0; i < pPlan->nRows; i++) {
        if (pPlan->rows[i].fneedupdate != 1) continue;
        if (!RestoreOne(pPlan->rows[i].file, pBackup->rowSaved[i])) result = -1;
    }
    if (!RestoreOne(VEMO_BOOT_CHECKSUM_FILE, pBackup->checksumSaved)) result = -1;
    return result;
}

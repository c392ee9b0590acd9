// VEMOBootRestoreImages: puts the boot partition back as the last backup of
// this process found it.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

extern "C" int VEMOBootRestoreImages(const UpdtPlan *pPlan, const UpdtBackup *pBackup)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan && NULL != pBackup, 0)) return -1;
    std::vector<const char *> names = {VEMO_BOOT_CHECKSUM_FILE};
    for (int i = 0; i < pPlan->nRows; i++)
        if (pPlan->rows[i].fneedupdate == 1) names.push_back(pPlan->rows[i].file);
    RemoveBootTemps(names);

    int result = 0;
    // The images without a predecessor go first: their room is the others'.
    std::vector<BootPut> puts;
    for (int i = 0; i < pPlan->nRows; i++) {
        const char *name = pPlan->rows[i].file;
        if (pPlan->rows[i].fneedupdate != 1) continue;
        if (pBackup->rowSaved[i] == UpdtSaved::kSaved) {
            puts.push_back({BackupFile(name), name});
        } else if (pBackup->rowSaved[i] == UpdtSaved::kAbsent) {
            RemoveBootFile(name);
            struct stat st;
            if (lstat(BootFile(name).c_str(), &st) == 0) {
                VEMO_LOG("Restore [%s] fail, remove it from vemoboot", name);
                result = -1;
            }
        }
    }
    // The list last, once the images it names are back.
    if (pBackup->checksumSaved == UpdtSaved::kSaved)
        puts.push_back({BackupFile(VEMO_BOOT_CHECKSUM_FILE), VEMO_BOOT_CHECKSUM_FILE});
    else if (pBackup->checksumSaved == UpdtSaved::kAbsent) RemoveBootFile(VEMO_BOOT_CHECKSUM_FILE);

    BootPlan plan;
    // Without the room the plan wants, each file is still tried in place:
    // its old bytes are only overwritten once the backup's are known to fit.
    if (!PlanBootPuts(puts, &plan)) {
        plan.together = false;
        plan.ways.assign(puts.size(), BootWay::kInPlace);
    }
    std::vector<const char *> failed;
    if (!PutBootFiles(puts, plan, true, &failed)) result = -1;
    for (const char *name : failed) VEMO_LOG("Restore [%s] fail, remove it from vemoboot", name);
    if (!SyncBootPartition()) result = -1;
    return result;
}

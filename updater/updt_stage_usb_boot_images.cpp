// UPDTStageUsbBootImages: the boot images of a USB-boot model, from taking
// the boot lock to the verified images on the boot partition.
#include "private/vemo_log.h"
#include "updater/boot_lock.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"
#include "updater/vemo_boot.h"

namespace {

// Puts the old images back and releases the boot partition.
void RestoreAndRelease()
{
    if (VEMOBootRestoreImages() != 0) VEMO_LOG("fail to restore the images of the boot device");
    VEMOBootPartitionLock();
}

}  // namespace

extern "C" int UPDTStageUsbBootImages(const UPDTRunFlags *pFlags, int *pblRollbackCheck)
{
    if (pblRollbackCheck) *pblRollbackCheck = 0;
    if (!pFlags) {
        VEMO_BAD_ARG(pFlags, 0);
        return UPDT_ERR_PATCH_PLAN;
    }
    if (VEMOBootPartitionUnlock() != 0) {
        VEMO_LOG("fail to unlock boot partition");
        return UPDT_ERR_BOOT_MEDIA;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 10);

    if (VEMOBootInitPatch() != 0) {
        VEMO_LOG("fail to initialize patch info");
        VEMOBootPartitionLock();
        return UPDT_ERR_PATCH_PLAN;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 30);

    if (!pFlags->blGroup && VEMOBootBackupImages() != 0) {
        VEMO_LOG("failed to backup images");
        VEMOBootPartitionLock();
        return UPDT_ERR_BACKUP;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 40);

    if (VEMOBootInstallPatch(pFlags->blBootOnly) != 0) {
        VEMO_LOG("failed to install images");
        RestoreAndRelease();
        return UPDT_ERR_SPACE;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 60);

    if (!pFlags->blBootOnly && !pFlags->blGroup) {
        if (VEMOBootVerifyPatch(pFlags->blGroup) != 0) {
            VEMO_LOG("failed to verify images");
            // The box must not boot images that fail their list.
            RestoreAndRelease();
            if (pblRollbackCheck) *pblRollbackCheck = 1;
            return UPDT_ERR_BOOT_MEDIA;
        }
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 70);

    // The partition stays held until the staging is done (see
    // UPDTStageUsbBootRelease).
    UPDTSetProgress(UPDT_STAGE_PATCH, 80);
    UPDTSetProgress(UPDT_STAGE_PATCH, 100);
    return UPDT_OK;
}

// UPDTStageUsbBootImages: the boot images of a USB-boot model, from taking
// the boot lock to the verified images on the boot partition.
#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_stages.h"
#include "updater/boot/usb/vemo_boot.h"

namespace {

// A failed install of the images exits with 16, the code of too little room
// (message key error_bootmedia_space): the box relies on that value, so it
// stays; the name here says what failed.
constexpr UPDTExitCode kInstallFailed = UPDT_ERR_SPACE;

// Puts the old images back and releases the boot partition.
void RestoreAndRelease(const UpdtRun &run)
{
    if (VEMOBootRestoreImages(&run.plan, &run.backup) != 0) VEMO_LOG("fail to restore the images of the boot device");
    VEMOBootPartitionLock();
}

}  // namespace

int UPDTStageUsbBootImages(UpdtRun &run)
{
    const UpdtOptions &opt = run.opt;
    run.failed = UpdtFailedStep::kBootImages;
    if (VEMOBootPartitionUnlock() != 0) {
        VEMO_LOG("fail to unlock boot partition");
        return UPDT_ERR_BOOT_MEDIA;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 10);

    if (VEMOBootInitPatch(&run.plan) != 0) {
        VEMO_LOG("fail to initialize patch info");
        VEMOBootPartitionLock();
        return UPDT_ERR_PATCH_PLAN;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 30);

    if (!opt.blGroup && VEMOBootBackupImages(&run.plan, &run.backup) != 0) {
        VEMO_LOG("failed to backup images");
        VEMOBootPartitionLock();
        return UPDT_ERR_BACKUP;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 40);

    // In a plain update the names of the new images switch only once what
    // they boot into is staged (UPDTStageUsbBootRelease).
    int staged = 0;
    int installed = opt.blBootOnly || opt.blGroup ? VEMOBootInstallPatch(&run.plan, opt.blBootOnly)
                                                  : VEMOBootStagePatch(&run.plan, &staged);
    run.blBootSwitchPending = staged != 0;
    if (installed != 0) {
        VEMO_LOG("failed to install images");
        RestoreAndRelease(run);
        run.blBootSwitchPending = false;
        return kInstallFailed;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 60);

    if (!opt.blBootOnly && !opt.blGroup) {
        int verified =
            run.blBootSwitchPending ? VEMOBootVerifyStagedPatch(&run.plan) : VEMOBootVerifyPatch(opt.blGroup);
        if (verified != 0) {
            VEMO_LOG("failed to verify images");
            // The box must not boot images that fail their list.
            RestoreAndRelease(run);
            run.blBootSwitchPending = false;
            run.failed = UpdtFailedStep::kUsbVerify;
            return UPDT_ERR_BOOT_MEDIA;
        }
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 70);

    // The partition stays held until the staging is done (see
    // UPDTStageUsbBootRelease).
    UPDTSetProgress(UPDT_STAGE_PATCH, 80);
    UPDTSetProgress(UPDT_STAGE_PATCH, 100);
    run.failed = UpdtFailedStep::kNone;
    return UPDT_OK;
}

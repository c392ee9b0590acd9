// UPDTStageUsbBootRelease: ends the boot-image stage of a USB-boot model.
#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/updt_stages.h"
#include "updater/boot/usb/vemo_boot.h"

int UPDTStageUsbBootRelease(UpdtRun &run, bool blRestore)
{
    int code = UPDT_OK;
    // A new kernel must not boot over the old root file system.
    if (blRestore && !run.opt.blGroup) {
        VEMO_LOG("the staging failed: the old images of the boot device are put back");
        if (VEMOBootRestoreImages(&run.plan, &run.backup) != 0)
            VEMO_LOG("fail to restore the images of the boot device");
    } else if (run.blBootSwitchPending && VEMOBootSwitchPatch(&run.plan) != 0) {
        // The old images stay: the run failed as a failed install does.
        code = UPDT_ERR_SPACE;
    }
    run.blBootSwitchPending = false;
    VEMOBootPartitionLock();
    return code;
}

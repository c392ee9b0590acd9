// UPDTStageUsbBootImages: the boot-image installer of USB-boot models is
// not part of this build yet; the stage fails where its first step would.
#include "private/vemo_log.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"

extern "C" int UPDTStageUsbBootImages(const UPDTRunFlags *pFlags, int *pblRollbackCheck)
{
    (void)pFlags;
    if (pblRollbackCheck) *pblRollbackCheck = 0;
    VEMO_LOG("%s is not built yet", "UPDTStageUsbBootImages");
    return UPDT_ERR_BOOT_MEDIA;
}

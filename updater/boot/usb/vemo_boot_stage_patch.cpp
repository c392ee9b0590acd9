// VEMOBootStagePatch: the install of the patch's images with the switch of
// the names left for later, where the boot partition has the room for it.
#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"

extern "C" int VEMOBootStagePatch(const UpdtPlan *pPlan, int *pStaged)
{
    if (!VEMO_ARG_OK(NULL != pPlan && NULL != pStaged, 0)) return -1;
    bool deferred = false;
    int rc = vemo::bootimg::InstallImages(pPlan, 0, true, &deferred);
    *pStaged = deferred ? 1 : 0;
    return rc;
}

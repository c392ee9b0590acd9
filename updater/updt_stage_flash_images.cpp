// UPDTStageFlashImages: the flash installer is not part of this build yet;
// the stage fails where its first step would (the FIS directory).
#include <stddef.h>

#include "private/vemo_log.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"

extern "C" int UPDTStageFlashImages(const UPDTRunFlags *pFlags, void **ppFis, int *pnFis,
                                    int *pblRollbackCheck)
{
    (void)pFlags;
    if (ppFis) *ppFis = NULL;
    if (pnFis) *pnFis = 0;
    if (pblRollbackCheck) *pblRollbackCheck = 0;
    VEMO_LOG("%s is not built yet", "UPDTStageFlashImages");
    return UPDT_ERR_FIS_DIRECTORY;
}

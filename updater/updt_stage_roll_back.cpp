// UPDTStageRollBack: the flash rollback is not part of this build yet.
#include "private/vemo_log.h"
#include "updater/updt_stages.h"

extern "C" int UPDTStageRollBack(void *pFis, int nFis)
{
    (void)pFis;
    (void)nFis;
    VEMO_LOG("%s is not built yet", "UPDTStageRollBack");
    return -1;
}

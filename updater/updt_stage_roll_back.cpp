// UPDTStageRollBack: after a failed update, the flash partitions and FIS
// entries of the plan go back to what the backup folder holds.
#include "updater/updt_flash.h"
#include "updater/updt_stages.h"

extern "C" int UPDTStageRollBack(void *pFis, int nFis)
{
    return UPDTRollBack(static_cast<const VEMOMTDFISRecord *>(pFis), nFis);
}

// UPDTTakePatchInfoTable: the run's working copy of its model's plan table.
#include <stddef.h>
#include <string.h>

#include "private/vemo_log.h"
#include "updater/boot/patch_info.h"

extern "C" int UPDTTakePatchInfoTable(UpdtPlan *pPlan, const PATCHINFO *pTable, int nRows)
{
    if (!VEMO_ARG_OK(pPlan && pTable && nRows >= 1 && nRows <= UPDT_PATCH_INFO_MAX_ROWS, nRows)) return -1;
    memset(pPlan, 0, sizeof *pPlan);
    memcpy(pPlan->rows, pTable, sizeof(PATCHINFO) * static_cast<size_t>(nRows));
    pPlan->nRows = nRows;
    return 0;
}

// UPDTTakePatchInfoTable: the run's working copy of its model's plan table.
#include <string.h>

#include "private/vemo_log.h"
#include "updater/patch_info.h"

extern "C" {
// Keeps one plan for the whole process. Taking a table zeroes the array before copying, so rows
// from gnPatchInfo on hold nothing of an earlier, longer table; a rejected call leaves the plan
// unchanged.
PATCHINFO gPatchInfo[UPDT_PATCH_INFO_MAX_ROWS] = {};
int gnPatchInfo = 0;
}

extern "C" int UPDTTakePatchInfoTable(const PATCHINFO *pTable, int nRows)
{
    if (!pTable || nRows < 1 || nRows > UPDT_PATCH_INFO_MAX_ROWS) {
        VEMO_BAD_ARG(pTable && nRows >= 1 && nRows <= UPDT_PATCH_INFO_MAX_ROWS, nRows);
        return -1;
    }
    memset(gPatchInfo, 0, sizeof gPatchInfo);
    memcpy(gPatchInfo, pTable, sizeof(PATCHINFO) * static_cast<size_t>(nRows));
    gnPatchInfo = nRows;
    return 0;
}

// UPDTStageFlashImages: the flash partitions of a flash model, from reading
// the FIS directory to the last partition written.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "updater/updt_flash.h"
#include "updater/updt_globals.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"

// Reads the FIS directory of gszDevMtdPartition and passes its records through plan, backup and
// write, in that order. The model's table is taken first. The first failing step ends the run with
// its own exit code, and *pblRollbackCheck becomes 1 only when the write itself fails.
extern "C" int UPDTStageFlashImages(const UPDTRunFlags *pFlags, void **ppFis, int *pnFis,
                                    int *pblRollbackCheck)
{
    if (!pFlags || !ppFis || !pnFis || !pblRollbackCheck) {
        VEMO_BAD_ARG(pFlags && ppFis && pnFis && pblRollbackCheck, 0);
        return UPDT_ERR_PATCH_PLAN;
    }
    *ppFis = NULL;
    *pnFis = 0;
    *pblRollbackCheck = 0;
    if (UPDTTakePatchInfoTable(gUPDTFlashTable, UPDT_FLASH_ROWS) != 0) {
        VEMO_LOG("fail to initialize patch info ");
        return UPDT_ERR_PATCH_PLAN;
    }

    // The directory is read in two passes: this call, with no buffer, only yields the byte count
    // in total, and the second one fills a buffer of that size.
    size_t total = 0;
    if (VEMOMTDGetPartitionInfo(gszDevMtdPartition, NULL, 0, &total) < 0) {
        VEMO_LOG("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    // The caller frees the buffer in its tail.
    VEMOMTDFISRecord *records = static_cast<VEMOMTDFISRecord *>(malloc(total ? total : 1));
    // A total of 0 still requests one byte, so NULL here means the allocation failed and not that
    // the directory is empty.
    if (!records) {
        int e = errno;
        VEMO_LOG("malloc fail, errno = %d, %s", e, strerror(e));
        return UPDT_ERR_BOOT_MEDIA;
    }
    *ppFis = records;
    // *ppFis is already set, so the caller can free the buffer even if this read fails. Zero
    // records count as a failure too, so the steps below get n >= 1.
    int n = VEMOMTDGetPartitionInfo(gszDevMtdPartition, total ? records : NULL, total, &total);
    if (n <= 0) {
        VEMO_LOG("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    *pnFis = n;
    VEMO_LOG("number of partitions = [%d]", n);
    for (int i = 0; i < n; i++) {
        // The extra zero byte ends a name that fills its whole field.
        char name[VEMO_MTD_FIS_NAME_SIZE + 1] = {};
        memcpy(name, records[i].name, VEMO_MTD_FIS_NAME_SIZE);
        VEMO_LOG("[%s]  0x%08lX  0x%08lX  0x%08lX\n", name,
                 (unsigned long)VEMOMTDFISValue(records[i].flash_base),
                 (unsigned long)VEMOMTDFISValue(records[i].size),
                 (unsigned long)VEMOMTDFISValue(records[i].data_length));
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 10);

    if (UPDTInitPatchInfo(records, n) != 0) {
        VEMO_LOG("fail to initialize patch info ");
        return UPDT_ERR_PATCH_PLAN;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 20);

    // A group update makes no backup, yet its progress still moves from 20 to 60.
    if (!pFlags->blGroup) {
        if (UPDTBackupOldPartition(records, n) != 0) {
            VEMO_LOG("fail to backup old patch info ");
            return UPDT_ERR_BACKUP;
        }
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 60);

    if (UPDTDoPatch(records, n) != 0) {
        VEMO_LOG("fail to patch new binaries!!");
        *pblRollbackCheck = 1;
        return UPDT_ERR_OLD_SYSTEM;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 100);
    return UPDT_OK;
}

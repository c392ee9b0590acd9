// UPDTStageFlashImages: the flash partitions of a flash model, from their
// backup to the last partition written.
#include "private/vemo_log.h"
#include "updater/boot/flash/updt_flash.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_stages.h"

namespace {

// A failed write of the partitions exits with 20, the code of a system below
// the minimum version (message key error_update_unknown): the box relies on
// that value, so it stays; the name here says what failed.
constexpr UPDTExitCode kFlashWriteFailed = UPDT_ERR_OLD_SYSTEM;

}  // namespace

int UPDTStageFlashImages(UpdtRun &run)
{
    run.failed = UpdtFailedStep::kBootImages;
    const VEMOMTDFISRecord *records = run.fis.data();
    const int n = static_cast<int>(run.fis.size());

    run.backup.blFlashDumps = false;
    if (!run.opt.blGroup) {
        if (UPDTBackupOldPartition(&run.backup, records, n) != 0) {
            VEMO_LOG("fail to backup old patch info ");
            return UPDT_ERR_BACKUP;
        }
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 60);

    if (UPDTDoPatch(&run.plan, &run.backup, &run.progress, records, n) != 0) {
        VEMO_LOG("fail to patch new binaries!!");
        run.failed = UpdtFailedStep::kFlashWrite;
        return kFlashWriteFailed;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 100);
    run.failed = UpdtFailedStep::kNone;
    return UPDT_OK;
}

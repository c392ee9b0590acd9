// UPDTPlanFlashImages: the plan of the flash partitions of a flash model,
// from reading the FIS directory to the checked images of the patch.
#include <errno.h>
#include <string.h>

#include "private/vemo_log.h"
#include "updater/boot/flash/updt_flash.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_stages.h"

namespace {

// The records of the FIS directory into `run.fis`. 0 or the exit code.
int ReadFisDirectory(UpdtRun &run)
{
    size_t total = 0;
    // The first call passes no buffer and only asks for the directory's size in bytes; the second
    // one reads the records and returns their number.
    if (VEMOMTDGetPartitionInfo(gszDevMtdPartition, NULL, 0, &total) < 0) {
        VEMO_LOG("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    // Rounded up, so that a size of two records and 1 byte gets room for three and the read of
    // `total` bytes stays inside the buffer.
    size_t count = (total + sizeof(VEMOMTDFISRecord) - 1) / sizeof(VEMOMTDFISRecord);
    try {
        run.fis.assign(count ? count : 1, VEMOMTDFISRecord{});
    } catch (const std::bad_alloc &) {
        // The exception carries no errno, so the code for the log is set by hand.
        int e = ENOMEM;
        VEMO_LOG("malloc fail, errno = %d, %s", e, strerror(e));
        return UPDT_ERR_BOOT_MEDIA;
    }
    int n = VEMOMTDGetPartitionInfo(gszDevMtdPartition, total ? run.fis.data() : NULL, total, &total);
    if (n <= 0) {
        // Drops the zeroed placeholders, so that they cannot be taken for records after a failure.
        run.fis.clear();
        VEMO_LOG("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    run.fis.resize(static_cast<size_t>(n));
    VEMO_LOG("number of partitions = [%d]", n);
    for (const VEMOMTDFISRecord &rec : run.fis) {
        // A name may fill its whole field without a terminator; the extra zero byte ends it for
        // the log.
        char name[VEMO_MTD_FIS_NAME_SIZE + 1] = {};
        memcpy(name, rec.name, VEMO_MTD_FIS_NAME_SIZE);
        VEMO_LOG("[%s]  0x%08lX  0x%08lX  0x%08lX\n", name, (unsigned long)VEMOMTDFISValue(rec.flash_base),
                 (unsigned long)VEMOMTDFISValue(rec.size), (unsigned long)VEMOMTDFISValue(rec.data_length));
    }
    return UPDT_OK;
}

}  // namespace

// Reads the directory first, since the plan is computed from its records. run.failed is set on
// entry and cleared only at the end, so an early return leaves the failed step named for the
// caller.
int UPDTPlanFlashImages(UpdtRun &run)
{
    run.failed = UpdtFailedStep::kBootImages;
    int code = ReadFisDirectory(run);
    if (code != UPDT_OK) return code;
    UPDTSetProgress(UPDT_STAGE_PATCH, 10);

    if (UPDTInitPatchInfo(&run.plan, run.fis.data(), static_cast<int>(run.fis.size())) != 0) {
        VEMO_LOG("fail to initialize patch info ");
        return UPDT_ERR_PATCH_PLAN;
    }
    UPDTSetProgress(UPDT_STAGE_PATCH, 20);
    run.failed = UpdtFailedStep::kNone;
    return UPDT_OK;
}

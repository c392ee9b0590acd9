// UPDTDoPatch: writes the planned flash partitions and their FIS entries.
#include <sys/stat.h>

#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/updt_run.h"

namespace {

using namespace vemo::flash;

// One partition to write: where its bytes come from and how many.
struct Job {
    // A row that needs no update keeps these defaults; its count of 0 adds nothing to the progress
    // total.
    int record = -1;
    const char *device = nullptr;
    std::string source;
    uint64_t count = 0;
};

// A partition that the block shifting only moves or resizes is written
// back from its own old content: its dump in the backup folder, made here
// before anything is erased when the folder does not hold this run's dumps
// (a group update). Up to what fits its new size.
bool TakeOldContent(const char *logName, Job &job, const PATCHINFO &row, const VEMOMTDFISRecord &rec, bool blDumpsMade)
{
    std::string name = RecordName(rec);
    job.source = DumpPath(name.c_str());
    if (!blDumpsMade) {
        std::string dir = DumpDir();
        // The folder must exist before the dump is written into it, and the dump runs only if
        // mkdir succeeded.
        if (vemo::updt::Run({"/bin/mkdir", "-p", dir}) != 0 || Dump(logName, job.device, job.source, VEMO_HERE) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to keep the old content of [%s]", logName, __LINE__, row.part);
            VEMO_SET_ERR(VLIBERR_COPY);
            return false;
        }
    }
    struct stat st;
    // An empty dump is refused here, before any erase; UPDTCopyFile would reject a count of 0 only
    // after the partition was gone.
    if (stat(job.source.c_str(), &st) != 0 || st.st_size <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to keep the old content of [%s]", logName, __LINE__, row.part);
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        return false;
    }
    // row.size is already the adjusted size. A 4 MiB dump for a partition shrunk to 3 MiB is
    // written back as its first 3 MiB.
    job.count = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), row.size);
    return true;
}

// Unlock, erase, write and verify; false when one of them failed.
bool TryOnce(const char *logName, const Job &job, int attempt, UpdtProgress &progress)
{
    // The steps depend on each other: a locked partition may refuse the erase, and flash must be
    // erased before it is written. Any failure makes the caller repeat the whole sequence, so a
    // retry starts again from erased flash.
    if (VEMOMTDUnlock(job.device) != 0) {
        VEMO_LOG("%s: unlock [%s] fail", logName, job.device);
        return false;
    }
    VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Try to Erase MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, logName,
                 job.device, (ssize_t)attempt, kTries);
    if (VEMOMTDErasePartition(job.device) != 0) {
        VEMO_LOG("%s: VEMOMTDErasePartition() fail", logName);
        return false;
    }
    VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Try to Write MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, logName,
                 job.device, (ssize_t)attempt, kTries);
    if (UPDTCopyFile(job.source.c_str(), job.device, job.count, kCopyChunk, &progress) != 0) return false;
    VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Try to Verify MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, logName,
                 job.device, (ssize_t)attempt, kTries);
    if (UPDTVerifyFile(job.source.c_str(), job.device, job.count, kVerifyChunk, &progress) != 0) return false;
    return true;
}

}  // namespace

// Works in phases: adjust the sizes in the plan, collect a job for each row to update, choose an
// order, then write. Everything that can fail on names or old content comes before the first
// erase. A failure while writing returns at once without rolling back the partitions already done.
extern "C" int UPDTDoPatch(UpdtPlan *pPlan, const UpdtBackup *pBackup, UpdtProgress *pProgress,
                           const VEMOMTDFISRecord *pRecords, int nRecords)
try {
    if (nRecords <= 0 || !pRecords || !pPlan || !pBackup || !pProgress) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    PATCHINFO *rows = pPlan->rows;
    const int nRows = pPlan->nRows;
    // Rows planned from the patch's images, before any shifting.
    std::vector<bool> fromPatch(nRows);
    bool negative = false;
    for (int r = 0; r < nRows; r++) {
        // Has to be recorded before the resize, which sets fneedupdate on the rows it moves as
        // well; afterwards the flag no longer tells a new image from old content.
        fromPatch[r] = rows[r].fneedupdate == 1;
        negative = negative || rows[r].balance < 0;
    }
    if (negative) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): NEED RESIZE THE PARTITION", __func__, __LINE__);
        // Changes only the plan. With 64 KiB blocks, a row at balance -2 followed by a movable
        // donor at 3 grows by 128 KiB; the donor starts 128 KiB later and shrinks by as much, so
        // rows behind it stay put.
        if (ErrUPDTAdjustPartitionSize(rows, nRows, pPlan->eraseBlockSize) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to resize", __func__, __LINE__);
            return -1;
        }
    }

    // Indexed like rows, with an unused job for each skipped row.
    std::vector<Job> jobs(nRows);
    for (int r = 0; r < nRows; r++) {
        const PATCHINFO &row = rows[r];
        if (row.fneedupdate != 1) {
            VEMO_LOG("%s: skip updating [%s]", __func__, row.part);
            continue;
        }
        Job &job = jobs[r];
        job.record = GetIdxByName(row.part, pRecords, nRecords);
        if (job.record < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", __func__, __LINE__, r, row.part);
            return -1;
        }
        job.device = SzUPDTGetDeviceByName(row.part);
        if (!job.device) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
            return -1;
        }
        // A row that has a new image takes it even if it was also moved; only rows flagged by the
        // resize need their old content.
        if (fromPatch[r]) {
            job.source = PatchFile(row.file);
            job.count = row.datalen;
        } else if (!TakeOldContent(__func__, job, row, pRecords[job.record], pBackup->blFlashDumps)) {
            return -1;
        }
    }

    // Partitions move one at a time: the order keeps them apart.
    Occupancy flash;
    std::vector<bool> planned(nRecords);
    for (int r = 0; r < nRows; r++) {
        const PATCHINFO &row = rows[r];
        int idx = GetIdxByName(row.part, pRecords, nRecords);
        // A row without a record is entered as already lying at its planned range. Rows to be
        // written cannot get here without one, as the loop above has checked.
        Range old = idx < 0 ? Range{row.start, row.size} : RecordRange(pRecords[idx]);
        if (idx >= 0) planned[idx] = true;
        // The numbers from Order() index rows and jobs, so each row is added once and in row
        // order, including those that are not written.
        flash.Add({old}, {row.start, row.size}, row.fneedupdate == 1);
    }
    flash.AddUnplanned(pRecords, nRecords, planned);

    UpdtProgress &progress = *pProgress;
    progress.ullAllBytes = 0;
    // Each byte counts twice, once for writing and once for verifying: a 3 MiB image adds 6 MiB.
    for (const Job &job : jobs) progress.ullAllBytes += 2 * job.count;
    uint64_t written = 0;
    for (int r : flash.Order()) {
        const PATCHINFO &row = rows[r];
        const Job &job = jobs[r];
        // The partition needs its new range before TryOnce, whose erase and write are meant for
        // that range.
        if (VEMOMTDModifyPartitionSize(job.device, row.start, row.size) != 0) {
            VEMO_LOG("%s: VEMOMTDModifyPartitionSize() fail", __func__);
            return -1;
        }
        bool done = false;
        for (int attempt = 0; attempt < kTries && !done; attempt++) {
            // Drops the progress of a failed attempt, so that a retry does not count its bytes
            // again.
            progress.ullDoneBytes = written;
            WriteProgress(progress);
            done = TryOnce(__func__, job, attempt, progress);
        }
        if (!done) {
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Try to Update [%s] %zd counts failed ...", __FILE_NAME__, __LINE__,
                         __func__, job.device, (ssize_t)kTries);
            return -1;
        }
        written += 2 * job.count;

        // The directory entry follows the verified write, so it does not announce an image that
        // failed. The name comes from the record, because the lookup ignores case and the row may
        // spell it differently.
        if (!WriteFisEntry(__func__, RecordName(pRecords[job.record]), {row.start, row.size}, row.datalen, VEMO_HERE))
            return -1;
        VEMO_LOG("%s: Finish updating [%s]", __func__, row.part);
    }
    progress.ullDoneBytes = written;
    return 0;
}
VEMO_GUARD_END(-1)

// UPDTRollBack: restores the planned flash partitions and their FIS entries
// from the dumps of the backup folder, with their old geometry.
#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/updt_run.h"

namespace {

using namespace vemo::flash;

// Puts one partition back. False when a step failed.
bool RestoreOne(const char *logName, const PATCHINFO &row, const VEMOMTDFISRecord &rec, const char *device)
{
    const Range old = RecordRange(rec);
    // The old geometry comes first, because the erase and the copy that follow work on the device
    // as it is then laid out.
    if (VEMOMTDModifyPartitionSize(device, old.start, old.size) != 0) {
        VEMO_LOG("%s: VEMOMTDModifyPartitionSize() fail", logName);
        return false;
    }
    if (VEMOMTDUnlock(device) != 0) {
        VEMO_LOG("%s: unlock [%s] fail", logName, device);
        return false;
    }
    VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) VEMOMTDErasePartition(%s)...", __FILE_NAME__, __LINE__, logName, device);
    // Flash must be erased before it is written, and the erase needs the unlocked device.
    if (VEMOMTDErasePartition(device) != 0) {
        VEMO_LOG("%s: VEMOMTDErasePartition() fail", logName);
        return false;
    }
    std::string name = RecordName(rec);
    std::vector<std::string> dd = {"/bin/dd", "if=" + DumpPath(name.c_str()), std::string("of=") + device,
                                   kRestoreBlockSize};
    VEMO_LOG_RAW(LOG_ERR, "%s(%d): command=[%s]", logName, __LINE__, vemo::CommandText(dd).c_str());
    if (vemo::updt::Run(dd) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to restore [%s]", logName, __LINE__, row.part);
        return false;
    }
    // Written last, so the directory entry gets the old range and data length only once the dump
    // is back in place.
    return WriteFisEntry(logName, name, old, VEMOMTDFISValue(rec.data_length), VEMO_HERE);
}

}  // namespace

// Works in two passes. The first finds the record and the device of each row to restore and enters
// the ranges of all rows into `flash`; the second restores the rows in the order that `flash`
// gives. A row that fails in either pass makes the result -1 but does not end the loop.
extern "C" int UPDTRollBack(const UpdtPlan *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords)
try {
    if (nRecords <= 0 || !pRecords || !pPlan) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const PATCHINFO *rows = pPlan->rows;
    const int nRows = pPlan->nRows;
    int result = 0;
    std::vector<int> record(nRows, -1);
    std::vector<const char *> device(nRows, nullptr);
    Occupancy flash;
    // Marks the records that some row covers; the rest are handed over as unplanned below.
    std::vector<bool> planned(nRecords);
    for (int r = 0; r < nRows; r++) {
        const PATCHINFO &row = rows[r];
        Range now{row.start, row.size};
        bool restore = row.fneedupdate == 1;
        if (!restore) VEMO_LOG("%s: skip recoverying [%s]", __func__, row.part);
        if (restore) {
            record[r] = GetIdxByName(row.part, pRecords, nRecords);
            if (record[r] < 0) {
                VEMO_LOG_RAW(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", __func__, __LINE__, r, row.part);
                result = -1;
                // The row is no longer restored, but it still goes into `flash` below, as it takes
                // up space there all the same.
                restore = false;
            }
        }
        if (restore) {
            device[r] = SzUPDTGetDeviceByName(row.part);
            if (!device[r]) {
                VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
                result = -1;
                restore = false;
            }
        }
        // A skipped row has not been looked up yet, so it is done here. Without a record the
        // planned range stands in for the old one.
        int idx = record[r] >= 0 ? record[r] : GetIdxByName(row.part, pRecords, nRecords);
        if (idx >= 0) planned[idx] = true;
        // For example, a row to update that is planned at 0x140000 and recorded at 0x100000 is
        // entered as occupying both ranges, with 0x100000 as its target.
        Range old = idx >= 0 ? RecordRange(pRecords[idx]) : now;
        // A failed update may have stopped before or after moving it.
        flash.Add(row.fneedupdate == 1 ? std::vector<Range>{now, old} : std::vector<Range>{now}, old, restore);
    }
    // Must follow the loop, since `planned` is complete only then.
    flash.AddUnplanned(pRecords, nRecords, planned);
    // Every partition is tried: one that cannot be restored must not
    // keep the others on the new images.
    for (int r : flash.Order()) {
        // record[r] and device[r] are both usable only for rows added with `restore` true; for
        // others the index may be -1 or the device null.
        if (!RestoreOne(__func__, rows[r], pRecords[record[r]], device[r])) result = -1;
    }
    if (result != 0) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return result;
}
VEMO_GUARD_END(-1)

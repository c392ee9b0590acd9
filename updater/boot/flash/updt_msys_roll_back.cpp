// UPDTMSysRollBack: restores the eight-partition flash from the dumps of
// the backup folder.
#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/boot/flash/updt_msys.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

namespace {

// Brings back the old layout first, if the update had changed it, and then copies each partition's
// dump onto its device with dd. Units() turns the recorded byte sizes into the unit counts that
// UPDTMSysFormat expects, rounding up.
uint32_t Units(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + UPDT_MSYS_UNIT_SIZE - 1) / UPDT_MSYS_UNIT_SIZE);
}

}  // namespace

extern "C" int UPDTMSysRollBack(const PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords,
                                int blRepartitioned)
try {
    using namespace vemo::flash;
    if (nRecords < UPDT_MSYS_PARTITIONS || !pRecords || !pPlan) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // This has to come before the copies, as a format would wipe them. When it fails nothing is
    // copied, because the partitions may not have the sizes the dumps were taken with.
    if (blRepartitioned == 1) {
        uint32_t units[UPDT_MSYS_PARTITIONS];
        for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) units[i] = Units(VEMOMTDFISValue(pRecords[i].size));
        if (UPDTMSysFormat(units, UPDT_MSYS_PARTITIONS) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to resize", __func__, __LINE__);
            return -1;
        }
    }
    // Every partition is tried, also after one failed.
    int result = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        // The dump is found by the record's name but the target by the index, so pRecords must be
        // in partition order: record 3 goes to /dev/mtd3.
        std::vector<std::string> dd = {"/bin/dd", "if=" + DumpPath(RecordName(pRecords[i]).c_str()),
                                       "of=/dev/mtd" + std::to_string(i), "bs=16384"};
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): command=[%s]", __func__, __LINE__, vemo::CommandText(dd).c_str());
        if (vemo::updt::Run(dd) != 0) {
            result = -1;
            continue;
        }
        // The progress runs from 65 for the first partition to 100 for the eighth; a failed one
        // skips its step.
        UPDTSetProgress(UPDT_STAGE_PATCH, 65 + 5 * i);
        const char *part = pPlan[i].part;
        VEMO_LOG("%s: Finish updating [%s]", __func__, part ? part : "");
    }
    if (result != 0) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return result;
}
VEMO_GUARD_END(-1)

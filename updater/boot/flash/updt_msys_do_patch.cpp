// UPDTMSysDoPatch: writes the planned partitions of the eight-partition
// flash, after laying it out anew when an image does not fit.
#include <unistd.h>

#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/boot/flash/updt_msys.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

namespace {

uint32_t Units(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + UPDT_MSYS_UNIT_SIZE - 1) / UPDT_MSYS_UNIT_SIZE);
}

std::string Device(int i) { return "/dev/mtd" + std::to_string(i); }

}  // namespace

extern "C" int UPDTMSysDoPatch(PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords, int *pblRepartitioned)
try {
    using namespace vemo::flash;
    if (nRecords < UPDT_MSYS_PARTITIONS || !pRecords || !pblRepartitioned || !pPlan) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Each row's bytes: the patch's image, else the partition's dump.
    std::vector<std::string> image(UPDT_MSYS_PARTITIONS), dump(UPDT_MSYS_PARTITIONS);
    bool negative = false;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        const PATCHINFO &row = pPlan[i];
        if (row.file && access(PatchFile(row.file).c_str(), F_OK) == 0) image[i] = PatchFile(row.file);
        dump[i] = DumpPath(RecordName(pRecords[i]).c_str());
        negative = negative || row.balance < 0;
    }

    if (negative) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): NEED RE-PARTITION!!", __func__, __LINE__);
        // Re-laying out loses every partition's bytes: each must have
        // its image or its dump before the flash is touched.
        for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
            if (!image[i].empty() || access(dump[i].c_str(), F_OK) == 0) continue;
            const char *file = pPlan[i].file;
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to update. [%s] does not exist", __func__, __LINE__,
                         file ? file : dump[i].c_str());
            VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
            return -1;
        }
        uint32_t units[UPDT_MSYS_PARTITIONS];
        bool ok = ErrUPDTAdjustPartitionSize(pPlan, UPDT_MSYS_PARTITIONS, UPDT_MSYS_UNIT_SIZE) == 0;
        for (int i = 0; ok && i < UPDT_MSYS_PARTITIONS; i++) units[i] = Units(pPlan[i].size);
        if (!ok || UPDTMSysFormat(units, UPDT_MSYS_PARTITIONS) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to resize", __func__, __LINE__);
            return -1;
        }
        *pblRepartitioned = 1;
    }

    for (int j = 0; j < UPDT_MSYS_PARTITIONS; j++) {
        const PATCHINFO &row = pPlan[j];
        if (!*pblRepartitioned && row.fneedupdate != 1) {
            VEMO_LOG("%s: skip updating [%s]", __func__, row.part ? row.part : "");
            continue;
        }
        std::vector<std::string> dd = {"/bin/dd", "if=" + (image[j].empty() ? dump[j] : image[j]), "of=" + Device(j),
                                       "bs=16384"};
        // A dump is written only up to what fits the partition now.
        if (image[j].empty()) dd.push_back("count=" + std::to_string(Units(row.size)));
        VEMO_LOG("szCmd=[%s]", vemo::CommandText(dd).c_str());
        if (vemo::updt::Run(dd) != 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
        UPDTSetProgress(UPDT_STAGE_PATCH, 65 + 5 * j);
        VEMO_LOG("%s: Finish updating [%s]", __func__, row.part ? row.part : "");
    }
    return 0;
}
VEMO_GUARD_END(-1)

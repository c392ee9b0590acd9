// UPDTMSysInitPatchInfo: plans the eight partitions of the eight-partition
// layout from their records and the images of the patch.
#include <sys/stat.h>

#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/boot/flash/updt_msys.h"

namespace {

// Joins the recorded geometry with the sizes of the patch's images: each row gets its old range,
// the length of the data it will hold and the units left over, and the sum of the needed units
// decides whether the plan fits the flash. Units() rounds up, so 0 bytes take no unit, 1 byte
// takes one and a full unit plus 1 byte takes two. It adds in 64 bits, so a length near 4 GiB does
// not wrap.
uint32_t Units(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + UPDT_MSYS_UNIT_SIZE - 1) / UPDT_MSYS_UNIT_SIZE);
}

}  // namespace

// The caller sets part and file of the rows beforehand; the loop fills in the rest as it goes, so
// after -1 from a size check the plan may be partly filled and must not be used.
extern "C" int UPDTMSysInitPatchInfo(PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords)
{
    using namespace vemo::flash;
    // The layout always has its eight records.
    if (nRecords < UPDT_MSYS_PARTITIONS || !pRecords || !pPlan) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_LOG("Available flash units = %d blocks, eraseblock = %d bytes", UPDT_MSYS_UNITS, UPDT_MSYS_UNIT_SIZE);

    uint64_t total = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        PATCHINFO &row = pPlan[i];
        const VEMOMTDFISRecord &rec = pRecords[i];
        row.start = VEMOMTDFISValue(rec.flash_base);
        row.size = VEMOMTDFISValue(rec.size);
        row.delta = 0;
        struct stat st = {};
        std::string file = row.file ? PatchFile(row.file) : std::string();
        // Any failure of stat() counts as an absent image, not just a missing file.
        bool present = row.file && stat(file.c_str(), &st) == 0;
        // An image of 4 GiB or more can never fit the flash.
        if (present && static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d blocks)", __func__,
                         __LINE__, -1);
            return -1;
        }
        if (!present) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): file [%s] not included in the patch package ", __func__, __LINE__,
                         row.file ? row.file : "");
            // A partition without an image keeps its contents, so its recorded data length still
            // counts towards the total.
            row.datalen = VEMOMTDFISValue(rec.data_length);
            row.fneedupdate = 0;
        } else {
            row.datalen = static_cast<uint32_t>(st.st_size);
            row.fneedupdate = 1;
        }
        uint32_t nblock = Units(row.datalen);
        // The partition's size rounds down and the need rounds up. A partition of 8 units with an
        // image of 8 units and 1 byte needs 9, so the balance is -1; the balance is signed for
        // this case.
        row.balance = static_cast<int32_t>(row.size / UPDT_MSYS_UNIT_SIZE) - static_cast<int32_t>(nblock);
        VEMO_LOG(
            "PATCHINFO: partition[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
            "nblock[%d] balance[%d] fneedupdate[%d]",
            row.part ? row.part : "", row.file ? row.file : "", row.start, static_cast<int>(row.size),
            static_cast<unsigned long>(row.datalen), static_cast<int>(nblock), row.balance, row.fneedupdate);
        total += nblock;
    }
    // A negative balance alone is no error here: only the sum is limited, and a sum of exactly
    // UPDT_MSYS_UNITS still passes.
    if (total > UPDT_MSYS_UNITS) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d blocks)", __func__, __LINE__,
                     static_cast<int>(total));
        return -1;
    }
    return 0;
}

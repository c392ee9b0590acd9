// UPDTInitPatchInfo: plans the flash partitions of an update from the FIS
// directory and the images of the patch.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "private/vemo_number.h"
#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/updt_globals.h"
#include "vlibc_file.h"

namespace {

// Turns the FIS directory and the patch's images into the numbers that the later flash steps work
// from. The erase-block size and the flash size come first, since the rest is counted in blocks.
// Each row then gets its place, size, data length, balance and update flag, a second pass gives
// free gaps to the row in front of them, and a last check compares all images with the flash.
// Nothing is written to the flash here, but a return of -1 can leave the plan partly filled.
const char kSystemVersionFile[] = "/etc.defaults/VERSION";
// Running builds up to this one still take the patch's boot loader.
constexpr long kLastBootLoaderBuild = 3798;

// Rounds up: with blocks of 65536 bytes, 65536 bytes need 1 block and 65537 need 2. The 64-bit sum
// cannot wrap for lengths near 4 GiB. `block` must not be 0.
uint32_t BlocksOf(uint64_t bytes, uint32_t block) { return static_cast<uint32_t>((bytes + block - 1) / block); }

// Whether the running build still takes the boot loader of the patch.
bool BootLoaderWanted(const char *file)
{
    char build[16] = "";
    // When the build number cannot be read, the boot loader stays as it is.
    if (VLIBCFileGetKeyValue(kSystemVersionFile, "buildnumber", build, sizeof build, 0) <= 0) {
        VEMO_LOG("Failed to get build number");
        VEMO_LOG("Skipping %s due to the checksum matches", file);
        return false;
    }
    if (vemo::LeadingSignedInt(build) <= kLastBootLoaderBuild) return true;
    VEMO_LOG("Skipping %s due to the checksum matches", file);
    return false;
}

}  // namespace

extern "C" int UPDTInitPatchInfo(UpdtPlan *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords)
{
    using namespace vemo::flash;
    if (nRecords <= 0 || !pRecords || !pPlan) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMOMTDInfo info;
    const char *fisDevice = SzUPDTGetDeviceByName("FIS Directory");
    if (!fisDevice || VEMOMTDGetDeviceInfo(fisDevice, &info, sizeof info) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to get device info", __func__, __LINE__);
        return -1;
    }
    pPlan->eraseBlockSize = info.erasesize;
    const uint32_t block = pPlan->eraseBlockSize;
    // Every block count below divides by this size.
    if (block == 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): gEraseBlockSize == 0", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }

    uint64_t dirBase = 0, dirSize = 0, bootBase = 0;
    for (int i = 0; i < nRecords; i++) {
        std::string name = RecordName(pRecords[i]);
        if (strcasecmp(name.c_str(), "FIS Directory") == 0) {
            dirBase = VEMOMTDFISValue(pRecords[i].flash_base);
            dirSize = VEMOMTDFISValue(pRecords[i].size);
        } else if (strcasecmp(name.c_str(), "RedBoot") == 0) {
            bootBase = VEMOMTDFISValue(pRecords[i].flash_base);
        }
    }
    // A size of 0 also covers a directory without a "FIS Directory" record. The second test keeps
    // the subtraction below from wrapping.
    if (dirSize == 0 || dirBase <= bootBase) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx", __func__, __LINE__,
                     (unsigned long)dirBase, (unsigned long)bootBase, (unsigned long)dirSize);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): flashsize == 0", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    // The flash is taken to reach from the start of RedBoot to the end of the FIS directory:
    // 0x50000000 and a directory of 0x20000 bytes at 0x50FE0000 give 0x1000000.
    uint64_t flashSize = dirBase + dirSize - bootBase;
    VEMO_LOG("flashsize = 0x%08X, eraseblock = 0x%08X", (unsigned)flashSize, block);

    uint64_t total = 0;
    for (int r = 0; r < pPlan->nRows; r++) {
        PATCHINFO &row = pPlan->rows[r];
        int idx = row.part ? GetIdxByName(row.part, pRecords, nRecords) : -1;
        // Each row needs its record, even one whose image the patch does not carry.
        if (idx < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", __func__, __LINE__, r,
                         row.part ? row.part : "");
            return -1;
        }
        const VEMOMTDFISRecord &rec = pRecords[idx];
        row.start = VEMOMTDFISValue(rec.flash_base);
        row.size = VEMOMTDFISValue(rec.size);
        row.delta = 0;

        // Every image to write is checked here, before the backup and the
        // first erase: a bad one fails the plan and the flash stays as it is.
        uint32_t length = 0;
        PatchImage image = row.file ? CheckPatchImage(__func__, row.file, &length) : PatchImage::kAbsent;
        bool update = false;
        // An absent image is no error: the row keeps its data. A row without a file name also ends
        // here, so the strcmp below never sees NULL.
        if (image == PatchImage::kAbsent) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): file [%s] not included in the patch package ", __func__, __LINE__,
                         row.file ? row.file : "");
        } else if (strcmp(row.file, "RedBoot.msys") == 0) {
            update = BootLoaderWanted(row.file);
        } else {
            update = true;
        }
        // A bad image fails the plan only if it would be written; a boot loader that the running
        // build does not take is passed over.
        if (update && image == PatchImage::kBad) {
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return -1;
        }
        // A partition that is never moved or resized takes no more than it has.
        if (update && UPDTIsFixedPartition(row.part) && length > row.size) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): [%s] of %u bytes does not fit the partition [%s] of %u bytes", __func__,
                         __LINE__, row.file, length, row.part, row.size);
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return -1;
        }

        uint32_t nblock = 0;
        if (update) {
            row.datalen = length;
            nblock = BlocksOf(row.datalen, block);
            // Spare blocks, or missing ones when negative: a partition of 0x200000 bytes has 16
            // blocks of 0x20000, an image of 2200000 bytes needs 17, so the balance is -1 and the
            // row must gain a block before it is written.
            row.balance = static_cast<int32_t>(row.size / block) - static_cast<int32_t>(nblock);
            row.fneedupdate = 1;
            total += nblock;
        } else {
            row.datalen = VEMOMTDFISValue(rec.data_length);
            // A row that is kept is measured by the data it holds now, so its unused blocks can go
            // to a row that lacks some.
            row.balance = static_cast<int32_t>(row.size / block) - static_cast<int32_t>(BlocksOf(row.datalen, block));
            row.fneedupdate = 0;
        }
        VEMO_LOG(
            "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
            "nblock[%d] balance[%d] fneedupdate[%d]",
            row.part, row.file ? row.file : "", row.start, static_cast<int>(row.size),
            static_cast<unsigned long>(row.datalen), static_cast<int>(nblock), row.balance, row.fneedupdate);
    }
    // Blocks between two movable partitions that belong to neither (left by
    // a block shifting that was cut short) are free: they count to the
    // partition before them, so that a rerun can complete the move.
    for (int r = 0; r + 1 < pPlan->nRows; r++) {
        PATCHINFO &row = pPlan->rows[r];
        const PATCHINFO &next = pPlan->rows[r + 1];
        if (!row.part || !next.part || UPDTIsFixedPartition(row.part) || UPDTIsFixedPartition(next.part)) continue;
        // In 64 bits, so that a partition ending at the top of the address range does not wrap to
        // 0.
        uint64_t end = static_cast<uint64_t>(row.start) + row.size;
        if (next.start <= end) continue;
        // Only whole blocks count. With blocks of 0x20000, a row ending at 0x180000 before one
        // starting at 0x1C0000 gains 2 blocks, in its size and its balance alike.
        uint32_t blocks = static_cast<uint32_t>((next.start - end) / block);
        if (blocks == 0) continue;
        row.size += blocks * block;
        row.balance += static_cast<int32_t>(blocks);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): %u free blocks behind [%s] count to it: size[0x%08X] balance[%d]", __func__,
                     __LINE__, blocks, row.part, row.size, row.balance);
    }

    // Only a coarse limit: it counts the images to be written, not the data of kept rows. Whether
    // a single row fits is told by its balance.
    if (total > flashSize / block) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d)", __func__, __LINE__,
                     static_cast<int>(total));
        return -1;
    }
    return 0;
}

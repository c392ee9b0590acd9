// ErrUPDTAdjustPartitionSize: moves erase blocks from partitions with blocks
// to spare to those whose new image does not fit, then shifts the movable
// partitions behind every change.
#include <strings.h>

#include "updater/boot/flash/updt_flash_internal.h"

namespace {

// The boot loader never gives blocks away, and fixed partitions keep theirs.
bool CanDonate(const PATCHINFO &row)
{
    return !UPDTIsFixedPartition(row.part) && !(row.part && strcasecmp(row.part, "RedBoot") == 0);
}

}  // namespace

extern "C" int ErrUPDTAdjustPartitionSize(PATCHINFO *pRows, int nRows, uint32_t eraseBlockSize)
{
    if (!pRows || nRows <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (eraseBlockSize == 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): gEraseBlockSize == 0", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    for (int i = 0; i < nRows; i++) {
        while (pRows[i].balance < 0) {
            // A fixed partition cannot grow: giving it blocks would only
            // move its neighbours while the image still overflows it.
            bool fixed = UPDTIsFixedPartition(pRows[i].part);
            int donor = -1;
            int32_t best = 0;
            for (int j = 0; !fixed && j < nRows; j++) {
                if (j == i || !CanDonate(pRows[j]) || pRows[j].balance <= best) continue;
                donor = j;
                best = pRows[j].balance;
            }
            if (donor < 0) {
                VEMO_LOG_RAW(LOG_ERR, "%s(%d): negative balance", __func__, __LINE__);
                VEMO_SET_ERR(VLIBERR_NO_SPACE);
                return -1;
            }
            pRows[donor].balance--;
            pRows[donor].delta--;
            pRows[i].balance++;
            pRows[i].delta++;
        }
    }

    int64_t shift = 0;
    for (int i = 0; i < nRows && pRows[i].part; i++) {
        PATCHINFO &row = pRows[i];
        if (UPDTIsFixedPartition(row.part)) continue;
        if (shift == 0 && row.delta == 0) continue;
        row.fneedupdate = 1;
        row.start = static_cast<uint32_t>(row.start + shift * eraseBlockSize);
        row.size = static_cast<uint32_t>(row.size + static_cast<int64_t>(row.delta) * eraseBlockSize);
        shift += row.delta;
    }
    return 0;
}

// VEMOShareDBUnPack: a share record from its stored form.
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_image.h"
#include "vlibc_string.h"

namespace img = vemo::share_image;

// Rebuilds a record as one block, the VEMOSHARE header followed by the texts, so that a single
// free releases it. All six text positions are checked before *ppShare is touched, so a damaged
// value leaves the caller's record as it was. On entry *ppShare must be null or a record with a
// correct cbAlloc, because its block is reused or grown.
extern "C" int VEMOShareDBUnPack(const void *pValue, size_t cbValue, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(NULL != pValue && NULL != ppShare, 0)) return -1;
    const auto *pIn = static_cast<const unsigned char *>(pValue);
    long pos[6];
    for (int i = 0; i < 6; ++i) {
        pos[i] = img::TextPos(pIn, cbValue, i);
        if (pos[i] < 0) {
            VEMO_LOG("damaged share value (%zu bytes, text %d)", cbValue, i);
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return -1;
        }
    }
    // The texts keep their places relative to the end of the header,
    // which is larger in this build than in the stored 32-bit image.
    const size_t cbTexts = cbValue - img::kTexts;
    const size_t cbNeed = sizeof(VEMOSHARE) + cbTexts;
    if (cbNeed > 0x7fffffff) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    // Kept outside the block, since the memset below clears the field.
    size_t cbAlloc = *ppShare ? static_cast<size_t>((*ppShare)->cbAlloc) : 0;
    void *pBlock = *ppShare;
    // The pointer is written back on failure too, so that the caller holds whatever block the call
    // left.
    if (VLIBCCheckAndRealloc(&pBlock, &cbAlloc, cbNeed) < 0) {
        *ppShare = static_cast<VEMOSHARE *>(pBlock);
        VEMO_LOG("VLIBCCheckAndRealloc failed. vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    auto *pShare = static_cast<VEMOSHARE *>(pBlock);
    *ppShare = pShare;
    char *pBase = reinterpret_cast<char *>(pShare);
    std::memset(pBase, 0, sizeof(VEMOSHARE));
    std::memcpy(pBase + sizeof(VEMOSHARE), pIn + img::kTexts, cbTexts);
    char **slots[6] = {&pShare->szName,         &pShare->szComment, &pShare->szPath,
                       &pShare->szNoAccessList, &pShare->szRWList,  &pShare->szROList};
    // A text at kTexts + 3 in the value ends up 3 bytes past the VEMOSHARE header. Slots of empty
    // texts may share one NUL.
    for (int i = 0; i < 6; ++i) *slots[i] = pBase + sizeof(VEMOSHARE) + (static_cast<size_t>(pos[i]) - img::kTexts);
    pShare->fType = static_cast<int>(img::GetLe32(pIn + img::kOffType));
    pShare->fBrowseable = static_cast<int>(img::GetLe32(pIn + img::kOffBrowseable));
    pShare->ftpFlags = static_cast<int>(img::GetLe32(pIn + img::kOffFtp));
    pShare->status = static_cast<int>(img::GetLe32(pIn + img::kOffStatus));
    pShare->lenEncKey = static_cast<int>(img::GetLe32(pIn + img::kOffKeyLen));
    // Both sizes describe this block, not the stored image.
    pShare->cbUsed = static_cast<int>(cbNeed);
    pShare->cbAlloc = static_cast<int>(cbAlloc);
    return 0;
}
VEMO_GUARD_END(-1)

// VEMOShareDBPack: the stored form of a share record.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_image.h"

namespace img = vemo::share_image;

// Lays a record out as one block: a header of little-endian 32-bit fields, then the non-empty
// texts with their NULs. A first pass sums the lengths; a second fills the block from its end
// backwards and notes the offset of each text. The caller releases the result with free.
extern "C" void *VEMOShareDBPack(const VEMOSHARE *pShare)
try {
    if (!VEMO_ARG_OK(NULL != pShare, 0)) return nullptr;
    const char *texts[6] = {pShare->szName,         pShare->szComment, pShare->szPath,
                            pShare->szNoAccessList, pShare->szRWList,  pShare->szROList};
    // The name may not be empty: its NUL is the last byte of the block, and absent texts point to
    // it.
    if (!VEMO_ARG_OK(NULL != pShare->szName && '\0' != pShare->szName[0], 0)) return nullptr;
    size_t cbTexts = 0;
    for (const char *sz : texts)
        if (sz && *sz) cbTexts += std::strlen(sz) + 1;
    const size_t cbValue = img::kTexts + cbTexts;
    if (cbValue > 0x7fffffff) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *pValue = static_cast<unsigned char *>(std::calloc(1, cbValue));
    if (!pValue) {
        VEMO_LOG("errno=%d/%m, malloc failed.\n", errno);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // With name "a", comment "bc" and no other text, cbTexts is 2 + 3 = 5: the name lands at
    // kTexts + 3, the comment at kTexts, and the other four offsets lead to kTexts + 4.
    size_t end = cbValue;
    for (int i = 0; i < 6; ++i) {
        size_t pos = cbValue - 1;  // the name's NUL: the empty text
        if (texts[i] && *texts[i]) {
            size_t room = std::strlen(texts[i]) + 1;
            end -= room;
            std::memcpy(pValue + end, texts[i], room);
            pos = end;
        }
        // Offsets count from kLead, not from the start of the block.
        img::PutLe32(pValue + img::kOffName + 4 * static_cast<size_t>(i), static_cast<uint32_t>(pos - img::kLead));
    }
    img::PutLe32(pValue + img::kOffType, static_cast<uint32_t>(pShare->fType));
    img::PutLe32(pValue + img::kOffBrowseable, static_cast<uint32_t>(pShare->fBrowseable));
    img::PutLe32(pValue + img::kOffFtp, static_cast<uint32_t>(pShare->ftpFlags));
    img::PutLe32(pValue + img::kOffStatus, static_cast<uint32_t>(pShare->status));
    // VEMOShareDBSet reads this field back as the length to store.
    img::PutLe32(pValue + img::kOffSize, static_cast<uint32_t>(cbValue));
    img::PutLe32(pValue + img::kOffUsed, static_cast<uint32_t>(cbValue - img::kLead));
    img::PutLe32(pValue + img::kOffKeyLen, static_cast<uint32_t>(pShare->lenEncKey));
    return pValue;
}
VEMO_GUARD_END(nullptr)

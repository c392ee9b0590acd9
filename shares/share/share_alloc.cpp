// VEMOShareAlloc: a compact copy of a share record in one heap block.
#include <cstdlib>
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

namespace {

bool HasLineBreak(const char *sz) { return sz && std::strpbrk(sz, "\r\n") != nullptr; }

// smb.conf readers join a line that ends in a backslash with the next one,
// and the blanks at the end of a value are cut when it is read back.
bool EndsBadly(const char *sz)
{
    size_t len = std::strlen(sz);
    return len > 0 && std::strchr("\\ \t", sz[len - 1]) != nullptr;
}

size_t TextRoom(const char *sz) { return (sz && *sz) ? std::strlen(sz) + 1 : 0; }

}  // namespace

extern "C" VEMOSHARE *VEMOShareAlloc(const VEMOSHARE *pTemplate)
try {
    if (!VEMO_ARG_OK(NULL != pTemplate, 0)) return nullptr;
    if (!VEMO_ARG_OK(NULL != pTemplate->szName && NULL != pTemplate->szPath, 0)) return nullptr;
    if (!VEMO_ARG_OK(0 <= pTemplate->fType && 0 <= pTemplate->fBrowseable && 0 <= pTemplate->ftpFlags, 0))
        return nullptr;
    // Field order: the name is stored last (highest), the read-only list first.
    const char *texts[6] = {pTemplate->szName,         pTemplate->szComment, pTemplate->szPath,
                            pTemplate->szNoAccessList, pTemplate->szRWList,  pTemplate->szROList};
    bool lineBreak = false;
    for (const char *sz : texts) lineBreak = lineBreak || HasLineBreak(sz);
    // A line break would add lines or sections to the files the record is written to.
    if (!VEMO_ARG_OK(!lineBreak, 0)) return nullptr;
    if (!VEMO_ARG_OK(!EndsBadly(pTemplate->szPath), 0)) return nullptr;
    if (!BlVLIBIsShareName(pTemplate->szName)) {
        VEMO_SET_ERR(VLIBERR_BAD_SHARE_NAME);
        return nullptr;
    }
    if ('/' != pTemplate->szPath[0]) {
        VEMO_SET_ERR(VLIBERR_MISSING_PART);
        return nullptr;
    }
    size_t cb = sizeof(VEMOSHARE);
    for (const char *sz : texts) cb += TextRoom(sz);
    if (cb > 0x7fffffff) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *pShare = static_cast<VEMOSHARE *>(std::calloc(1, cb));
    if (!pShare) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    char *pBase = reinterpret_cast<char *>(pShare);
    char *pLast = pBase + cb - 1;
    char **slots[6] = {&pShare->szName,         &pShare->szComment, &pShare->szPath,
                       &pShare->szNoAccessList, &pShare->szRWList,  &pShare->szROList};
    char *pEnd = pBase + cb;
    for (int i = 0; i < 6; ++i) {
        size_t room = TextRoom(texts[i]);
        if (0 == room) {
            *slots[i] = pLast;
            continue;
        }
        pEnd -= room;
        std::memcpy(pEnd, texts[i], room);
        *slots[i] = pEnd;
    }
    pShare->fType = pTemplate->fType;
    pShare->fBrowseable = pTemplate->fBrowseable;
    pShare->ftpFlags = pTemplate->ftpFlags;
    pShare->status = pTemplate->status;
    pShare->lenEncKey = pTemplate->lenEncKey;
    pShare->cbAlloc = static_cast<int>(cb);
    pShare->cbUsed = static_cast<int>(cb);
    return pShare;
}
VEMO_GUARD_END(nullptr)

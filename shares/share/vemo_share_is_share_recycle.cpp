// VEMOShareIsShareRecycle: whether a path lies in a recycle bin.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_share.h"

namespace {

// "#recycle" followed by the end or '/'.
bool IsRecycle(const char *s) { return strncmp(s, "#recycle", 8) == 0 && (s[8] == '\0' || s[8] == '/'); }

// The text after the n-th '/' of s, or NULL.
const char *AfterSlash(const char *s, int n)
{
    for (; n > 0; --n) {
        s = strchr(s, '/');
        if (!s) return nullptr;
        ++s;
    }
    return s;
}

}  // namespace

extern "C" int VEMOShareIsShareRecycle(const char *szPath)
try {
    if (!szPath || szPath[0] != '/') {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    VEMOSHARE *share = nullptr;
    if (VEMOShareGetByAttrStr(szPath, 1, &share) != 0 || !share) {
        VEMOShareFree(share);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    std::string name = share->szName;
    size_t cbSharePath = strlen(share->szPath);
    VEMOShareFree(share);
    if (strlen(szPath) < cbSharePath) return 0;
    const char *rest = szPath + cbSharePath;
    if (*rest == '/') ++rest;
    if (IsRecycle(rest)) return 1;
    if (name.compare(0, 5, "homes") != 0) return 0;
    const char *inHome;
    // A domain user's home: @DH-<domain>/<number>/<user>/...
    if (strncmp(rest, "@DH-", 4) == 0 && (inHome = AfterSlash(rest, 3)) && IsRecycle(inHome)) return 1;
    inHome = AfterSlash(rest, 1);
    return inHome && IsRecycle(inHome) ? 1 : 0;
}
VEMO_GUARD_END(0)

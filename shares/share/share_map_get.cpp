// VEMOShareMapGet: a share record rebuilt from a section of the share map
// of external disks.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_file.h"

namespace {

struct Hash {
    SzHash *p = VLIBCSzHashAlloc(1024);
    ~Hash() { VLIBCSzHashFree(p); }
};

// followGuid: whether a "guid" of this section may still be followed (one
// level only, so that a loop of GUID sections ends).
int MapGet(const char *szKey, VEMOSHARE **ppShare, bool followGuid)
{
    Hash hash;
    if (!hash.p) {
        VEMO_LOG("Failed to allocate hash, errno=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    struct stat st;
    if (vemo::EntryStat(VEMO_SHARE_MAP_PATH, &st) != 0) return 0;
    int n = VLIBCFileGetSection(VEMO_SHARE_MAP_PATH, szKey, &hash.p);
    if (n < 0) {
        VEMO_LOG("Failed to get %s from /usr/vemo/etc/share_right.map, errno=0x%04X", szKey, VLIBCErrorStateCode());
        return -1;
    }
    if (0 == n) return 0;
    const char *szGuid = VLIBCSzHashGetValue(hash.p, "guid");
    if (szGuid && szGuid[0]) {
        if (followGuid) return MapGet(szGuid, ppShare, false);
        VEMO_LOG("section [%s] of /usr/vemo/etc/share_right.map points to another guid [%s]", szKey, szGuid);
        return 0;
    }
    char szName[492];
    const char *szDisplay = VLIBCSzHashGetValue(hash.p, "display name");
    if (!szDisplay || !szDisplay[0]) return 0;
    std::snprintf(szName, sizeof szName, "%s", szDisplay);
    VEMOSHARE *pStored = nullptr;
    int ret = VEMOShareGet(szName, &pStored) == 0 ? 2 : 1;
    VEMOShareFree(pStored);
    VEMOShareFree(*ppShare);
    *ppShare = ShareAllocFromConf(szName, hash.p);
    if (!*ppShare) {
        VEMO_LOG("Failed to ShareAllocFromConf(%s), vemoerr=0x%04X", szName, VLIBCErrorStateCode());
        return -1;
    }
    // A share of that name is in the database too.
    if (2 == ret) VEMO_SET_ERR(VLIBERR_SHARE_EXISTS);
    return ret;
}

}  // namespace

extern "C" int VEMOShareMapGet(const char *szKey, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(NULL != szKey && '\0' != szKey[0] && NULL != ppShare, 0)) return -1;
    return MapGet(szKey, ppShare, true);
}
VEMO_GUARD_END(-1)

// ShareDBSetOne: stores one section read from smb.conf in the share
// database.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_conf.h"
#include "vemo_share_key.h"

namespace vemo {

// Stores a section by its type: type 1 goes in as a list under szName as given, type 0 is turned
// into a share record and passed to VEMOShareDBSet as a new share. On -1, *pSectionFault tells the
// caller whether the section itself is to blame or something else, such as the database. The
// caches belong to the caller, who can keep them across sections.
int ShareDBSetOneWith(VEMO_SHARE_DB *pShareDb, const SzList *pList, const SzHash *pHash, const char *szName,
                      int secType, ShareCaches &caches, bool *pSectionFault)
{
    *pSectionFault = false;
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != pList && NULL != pHash && NULL != szName, 0))
        return -1;
    if (1 == secType) {
        if (pList->nItem <= 0) {
            *pSectionFault = true;
            return -1;
        }
        if (VLIBCListDBSet(pShareDb->pDb, szName, pList) < 0) {
            VEMO_LOG("VLIBCListDBSet [%s] failed. vemoerr=0x%04X", szName, VLIBCErrorStateCode());
            return -1;
        }
        return 0;
    }
    // An unknown type fails without being marked as a fault of the section.
    if (0 != secType) {
        VEMO_LOG("section type is unexpected! iSecType=%d", secType);
        VEMO_SET_ERR(VLIBERR_SECTION);
        return -1;
    }
    if (pHash->nItems <= 0) {
        *pSectionFault = true;
        return -1;
    }
    VEMOSHARE *pShare = ShareAllocFromConfWith(szName, pHash, caches, pSectionFault);
    if (!pShare) {
        VEMO_LOG("ShareAllocFromConf [%s] failed. vemoerr=0x%04X", szName, VLIBCErrorStateCode());
        return -1;
    }
    ShareKey key;
    int ret = -1;
    // VEMOShareDBSet makes the key again; it is tried here first so that a name that gives no key
    // counts as a fault of the section.
    if (!ShareKeyMake(pShare->szName, key, VEMO_HERE)) {
        *pSectionFault = true;
    } else if ((ret = VEMOShareDBSet(pShareDb, nullptr, pShare)) < 0) {
        VEMO_LOG("VEMOShareDBSet failed. vemoerr=0x%04X", VLIBCErrorStateCode());
        // A case variant of a stored name: the first one is kept.
        *pSectionFault = VLIBCErrorStateCode() == VLIBERR_SHARE_EXISTS;
    }
    // VEMOShareDBSet stores from a copy of its own, so the record is released on success and
    // failure alike.
    VEMOShareFree(pShare);
    return ret < 0 ? -1 : 0;
}

}  // namespace vemo

extern "C" int ShareDBSetOne(VEMO_SHARE_DB *pShareDb, const SzList *pList, const SzHash *pHash, const char *szName,
                             int secType)
try {
    // A single call starts with fresh caches, and the fault mark is dropped.
    vemo::ShareCaches caches;
    bool sectionFault = false;
    return vemo::ShareDBSetOneWith(pShareDb, pList, pHash, szName, secType, caches, &sectionFault);
}
VEMO_GUARD_END(-1)

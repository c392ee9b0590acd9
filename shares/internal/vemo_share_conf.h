// Turning smb.conf share sections into records, with the user and group
// caches opened once for a whole run of sections.
#ifndef VEMO_SHARE_CONF_H
#define VEMO_SHARE_CONF_H

#include "vemo_group.h"
#include "vemo_share.h"
#include "vemo_user.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

namespace vemo {

// The caches the user lists are normalised against; opened on first use
// and closed with the object.
class ShareCaches {
public:
    ShareCaches() = default;
    ~ShareCaches();
    ShareCaches(const ShareCaches &) = delete;
    ShareCaches &operator=(const ShareCaches &) = delete;
    // Opens both caches unless open. False with 0x0900 when either fails.
    bool Open();
    VEMO_USER_DB *users = nullptr;
    VEMO_GROUP_DB *groups = nullptr;
};

// ShareAllocFromConf against caches the caller opened. NULL on failure;
// *pSectionFault is then true when the fault lies in the section itself
// (a name or path the record refuses) rather than in the system (memory,
// caches).
VEMOSHARE *ShareAllocFromConfWith(const char *szName, const SzHash *pHash, ShareCaches &caches, bool *pSectionFault);

// ShareDBSetOne against caches the caller opened; *pSectionFault as above
// (also for a case variant of a stored name, 0x1300, and an empty section).
int ShareDBSetOneWith(VEMO_SHARE_DB *pShareDb, const SzList *pList, const SzHash *pHash, const char *szName,
                      int secType, ShareCaches &caches, bool *pSectionFault);

}  // namespace vemo

#endif

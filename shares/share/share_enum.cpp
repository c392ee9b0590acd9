// VEMOShareEnum: the names of the shares of the kinds of a mask.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_read.h"

namespace {

// Lists share names by scanning the database with a filter: VEMOShareDBEnumInternal gets
// KindFilter among its callbacks, and KindFilter leaves the decision on a record and the mask to
// VEMOShareDBEnumTypeMatched.
int KindFilter(const VEMO_SHARE_ENUM_CB *, const VEMOSHARE *pShare, int mask)
{
    return VEMOShareDBEnumTypeMatched(pShare, mask);
}

}  // namespace

extern "C" int VEMOShareEnum(SzList **ppList, int mask)
try {
    // The caller must have allocated the list already.
    if (!VEMO_ARG_OK(NULL != ppList && NULL != *ppList, 0)) return -1;
    const VEMO_SHARE_ENUM_CB callbacks = {nullptr, KindFilter, nullptr};
    return vemo::WithShareDbRead(
        [&](VEMO_SHARE_DB *pShareDb) { return VEMOShareDBEnumInternal(pShareDb, ppList, &callbacks, nullptr, mask); },
        VEMO_HERE);
}
VEMO_GUARD_END(-1)

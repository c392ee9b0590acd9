// VEMOGroupDBRebuild: builds the group cache afresh and renames it into place.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" int VEMOGroupDBRebuild(void)
try {
    return vemo::accounts::Rebuild(vemo::accounts::GroupCacheKind());
}
VEMO_GUARD_END(-1)

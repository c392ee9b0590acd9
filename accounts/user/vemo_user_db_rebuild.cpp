// VEMOUserDBRebuild: builds the user cache afresh and renames it into place.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" int VEMOUserDBRebuild(void)
try {
    return vemo::accounts::Rebuild(vemo::accounts::UserCacheKind());
}
VEMO_GUARD_END(-1)

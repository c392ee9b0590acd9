// VEMOUserDBOpenFile: opens (and under a private base creates and builds)
// the six files of the user cache.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" int VEMOUserDBOpenFile(VEMO_USER_DB **ppDb, const char *szBase)
try {
    return vemo::accounts::OpenFiles(vemo::accounts::UserCacheKind(), reinterpret_cast<BdbHandle ***>(ppDb), szBase);
}
VEMO_GUARD_END(-1)

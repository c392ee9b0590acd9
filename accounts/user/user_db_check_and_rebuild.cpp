// user_db_check_and_rebuild: rebuilds or reopens the user cache when a file
// is missing, small, marked deprecated or older than its source.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" int user_db_check_and_rebuild(VEMO_USER_DB **ppDb)
try {
    return vemo::accounts::CheckAndRebuild(vemo::accounts::UserCacheKind(), reinterpret_cast<BdbHandle ***>(ppDb));
}
VEMO_GUARD_END(-1)

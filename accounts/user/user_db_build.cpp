// user_db_build: fills freshly created user cache files from the sources.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" int user_db_build(VEMO_USER_DB *pDb)
try {
    if (!VEMO_ARG_OK(NULL != pDb, 0)) return -1;
    return vemo::accounts::UserCacheKind().build(vemo::accounts::Handles(pDb));
}
VEMO_GUARD_END(-1)

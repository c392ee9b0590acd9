// user_db_open: the live user cache, built or refreshed first as needed.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" VEMO_USER_DB *user_db_open(void)
try {
    return reinterpret_cast<VEMO_USER_DB *>(vemo::accounts::OpenLive(vemo::accounts::UserCacheKind()));
}
VEMO_GUARD_END(nullptr)

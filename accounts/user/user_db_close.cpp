// user_db_close: closes the user cache's files and frees the set.
#include "vemo_accounts.h"
#include "vemo_user.h"

extern "C" void user_db_close(VEMO_USER_DB *pDb)
{
    vemo::accounts::CloseSet(vemo::accounts::UserCacheKind(), vemo::accounts::Handles(pDb));
}

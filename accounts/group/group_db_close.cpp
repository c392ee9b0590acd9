// group_db_close: closes the group cache's files and frees the set.
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" void group_db_close(VEMO_GROUP_DB *pDb)
{
    vemo::accounts::CloseSet(vemo::accounts::GroupCacheKind(), vemo::accounts::Handles(pDb));
}

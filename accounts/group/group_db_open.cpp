// group_db_open: the live group cache, built or refreshed first as needed.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" VEMO_GROUP_DB *group_db_open(void)
try {
    return reinterpret_cast<VEMO_GROUP_DB *>(vemo::accounts::OpenLive(vemo::accounts::GroupCacheKind()));
}
VEMO_GUARD_END(nullptr)

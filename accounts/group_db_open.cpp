// group_db_open: the live group cache, built or refreshed first as needed.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" VEMO_GROUP_DB *group_db_open(void)
{
    return vemo::Guarded<VEMO_GROUP_DB *>(nullptr, [] {
        return reinterpret_cast<VEMO_GROUP_DB *>(vemo::accounts::OpenLive(vemo::accounts::GroupCacheKind()));
    });
}

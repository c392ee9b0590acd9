// group_db_check_and_rebuild: rebuilds or reopens the group cache when a
// file is missing, small, marked deprecated or older than its source.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" int group_db_check_and_rebuild(VEMO_GROUP_DB **ppDb)
try {
    return vemo::accounts::CheckAndRebuild(vemo::accounts::GroupCacheKind(), reinterpret_cast<BdbHandle ***>(ppDb));
}
VEMO_GUARD_END(-1)

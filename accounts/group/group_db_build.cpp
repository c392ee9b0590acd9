// group_db_build: fills freshly created group cache files from the sources.
#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

extern "C" int group_db_build(VEMO_GROUP_DB *pDb)
try {
    if (!VEMO_ARG_OK(NULL != pDb, 0)) return -1;
    return vemo::accounts::GroupCacheKind().build(vemo::accounts::Handles(pDb));
}
VEMO_GUARD_END(-1)

// ShareForbidAndReload: refuses everyone access to a share before its data
// moves.
#include <unistd.h>

#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_netservice.h"
#include "vemo_share_set.h"

extern "C" int ShareForbidAndReload(VEMO_SHARE_DB *pShareDb, VEMOSHARE *pShare, const char *szName)
{
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShare && NULL != szName, 0)) return -1;
    pShare->status |= VEMO_SHARE_STATUS_FORBIDDEN;
    if (VEMOShareDBSet(pShareDb, szName, pShare) != 0) return -1;
    if (VEMOShareDBDump(pShareDb) != 0) return -1;
    sleep(1);  // clients drop the share before its data moves
    VEMOFileServiceReload();
    return 0;
}

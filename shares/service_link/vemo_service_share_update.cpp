// VEMOServiceShareUpdate: the service links after a share rename or move.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_link.h"

// Moves service links along with a share: the old name's link goes first, then the new name's link
// is set to the new path. Renaming "web" to "photo" does both, "web" to "docs" only the removal.
// The order matters when both names give the same id, since removing last would delete the new
// link.
extern "C" int VEMOServiceShareUpdate(const char *szOldName, const char *szNewName, const char *szNewPath)
try {
    if (!VEMO_ARG_OK(NULL != szOldName && NULL != szNewName && NULL != szNewPath, 0)) return -1;
    int oldId = service_id_get(szOldName);
    if (oldId > 0 && VEMOServiceLinkRemove(oldId) != 0)
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Failed to execute VEMOServiceLinkRemove , SERV_SHARE_ID : %d.\n",
                     __FILE_NAME__, __LINE__, "VEMOServiceShareUpdate", oldId);
    int newId = service_id_get(szNewName);
    if (newId > 0 && VEMOServiceLinkSet(newId, szNewPath) != 0)
        VEMO_LOG_RAW(LOG_ERR,
                     "%s:%d(%s) Failed to execute VEMOServiceLinkSet , SERV_SHARE_ID : %d, share name : %s, "
                     "volume : %s.\n",
                     __FILE_NAME__, __LINE__, "VEMOServiceShareUpdate", newId, szNewName, szNewPath);
    // Link failures are only logged and do not fail the update.
    return 0;
}
VEMO_GUARD_END(-1)

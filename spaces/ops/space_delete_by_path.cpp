// space_delete_by_path: deletes the space a path names.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_delete.h"

// Looks the path up and passes the first record found to space_delete, returning its result. A
// lookup that finds nothing returns 0, and the list is freed on each of these outcomes.
extern "C" int space_delete_by_path(const char *szPath)
try {
    if (!szPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SPACE_INFO *pList = nullptr;
    const int found = space_info_get(szPath, &pList);
    int rc = 0;
    if (found < 0) {
        VEMO_LOG("Failed to get space info: space path='%s'", szPath);
        rc = -1;
    } else if (found > 0 && pList) {
        rc = space_delete(pList);
    }
    space_info_free(pList);
    return rc;
}
VEMO_GUARD_END(-1)

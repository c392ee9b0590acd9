// space_disk_list_container_type: whether a list of disks lies in the box,
// in one expansion unit, or across both.
#include <syslog.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Counts the disks by container, then derives one type from the counts; pResult is written on
// success only. Paths that do not parse, or that lie in some other container, enter neither count,
// so the two can add up to less than the list.
extern "C" int space_disk_list_container_type(const SzList *pDisks, SPACE_DISK_CONTAINER *pResult)
{
    if (!VEMO_ARG_OK(NULL != pDisks && NULL != pResult, 0)) return -1;
    int internal = 0, eunit = 0, firstUnit = -1;
    bool crossing = false;
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *path = VLIBCSzListGet(pDisks, i);
        DISK_PATH_INFO where{};
        if (!path || disk_path_parse(path, &where) != 0) {
            VEMO_LOG_PRI(LOG_DEBUG, "Bad disk path: %s", path ? path : "");
            continue;
        }
        if (where.container == DISK_CONTAINER_INTERNAL) {
            ++internal;
        } else if (where.container == DISK_CONTAINER_EUNIT) {
            ++eunit;
            // Comparing with the first unit is enough to notice a second one: indices 1, 1, 2 set
            // crossing at the third disk.
            if (firstUnit < 0) firstUnit = where.cnrIdx;
            else if (where.cnrIdx != firstUnit) crossing = true;
        }
    }
    int type;
    // Disks in two different units are mixed even when none is internal.
    if (eunit > 0 && (internal > 0 || crossing)) type = SPACE_CONTAINER_MIXED;
    else if (internal > 0) type = SPACE_CONTAINER_INTERNAL;
    else if (eunit > 0) type = SPACE_CONTAINER_EUNIT;
    else {
        // An empty list ends here as well.
        VEMO_LOG("Impossible!! internal/ebox disk Count are both 0");
        return -1;
    }
    pResult->containerType = type;
    pResult->internalCount = internal;
    pResult->eunitCount = eunit;
    return 0;
}

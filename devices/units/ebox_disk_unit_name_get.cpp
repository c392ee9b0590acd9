// The unit name and place of an expansion-unit disk.
#include "vemo_ebox.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Walks the enumerated units until one lists the device path, writes that unit's short name and
// returns the disk's position in its list. It returns -1 when no unit has the disk, and szName is
// then left untouched.
extern "C" int ebox_disk_unit_name_get(const char *szDevPath, char *szName, size_t cbName)
try {
    if (!szDevPath || !szName || cbName == 0) return -1;
    if (!ebox_is_supported()) return -1;
    EBOX_HOST_INFO *pList = nullptr;
    int count = ebox_host_info_enum(&pList);
    int pos = -1;
    // With no unit the list holds per-host records, which name no unit.
    for (EBOX_HOST_INFO *pUnit = count > 0 ? pList : nullptr; pUnit && pos < 0; pUnit = pUnit->pNext) {
        int idx = pUnit->pDiskList ? VLIBCSzListFind(pUnit->pDiskList, szDevPath) : -1;
        if (idx < 0) continue;
        char szModel[64] = "";
        if (pUnit->handle.UniqueGet) pUnit->handle.UniqueGet(&pUnit->handle, szModel, sizeof szModel);
        char szUnit[32];
        snprintf(szUnit, sizeof szUnit, "%s-%u", szModel, static_cast<unsigned int>(pUnit->unitIdx));
        size_t n = strlen(kModelPrefix);
        // The prefix is dropped when present, so a ZK4B unit with index 1 is named "ZK4B-1".
        const char *szShort = strncmp(szUnit, kModelPrefix, n) == 0 ? szUnit + n : szUnit;
        snprintf(szName, cbName, "%s", szShort);
        pos = idx;
    }
    // Freed even for a count of 0, since the enumeration may still hand over per-host records.
    ebox_host_info_free(pList);
    return pos;
}
VEMO_GUARD_END(-1)

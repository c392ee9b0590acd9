// service_new_volume_decide: the volume for a service's data.
#include <string.h>

#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "shares/vemo_servtable.h"
#include "vemo_space.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Whether an internal volume's space has internal disks only.
bool SpaceIsInternal(const char *szMountPath)
{
    // Answers false when the spaces cannot be listed or none matches the mount path, so a volume
    // whose disks are unknown is treated as not internal.
    SPACE_INFO *pSpaces = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &pSpaces) < 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to get space %s info", szMountPath);
        return false;
    }
    const SPACE_INFO *pSpace = nullptr;
    for (const SPACE_INFO *p = pSpaces; p; p = p->next)
        if (strcmp(p->szReference, szMountPath) == 0) {
            pSpace = p;
            break;
        }
    bool ok = false;
    if (!pSpace) VEMO_LOG_PRI(LOG_DEBUG, "Failed to get space %s info", szMountPath);
    else if (pSpace->containerType != SPACE_CONTAINER_INTERNAL)
        VEMO_LOG_PRI(LOG_DEBUG, "Space container type is %d", pSpace->containerType);
    else ok = true;
    // pSpace points into this list, so the list can be freed only after the last use of it.
    space_info_free(pSpaces);
    return ok;
}

}  // namespace

// A volume that already holds the data is preferred; only without one is the first suitable volume
// in list order chosen. Returns 1 with the path in szVolume, otherwise 0 or -1.
extern "C" int service_new_volume_decide(const VEMOVOLINFOLIST *pList, const VEMO_SERVICE_SETTING *pServ,
                                         char *szVolume, int cbVolume)
try {
    if (!VEMO_ARG_OK(NULL != pServ && NULL != szVolume && cbVolume > 0, 0)) return -1;
    const int found = service_data_search(pList, pServ, szVolume, cbVolume);
    // An error of -1 does not end the call: a new volume is still looked for, and the error comes
    // back only if none is found.
    if (found != 0 && found != -1) return 1;
    // With this setting on, internal volumes are accepted without looking at the disks below them.
    const bool raidCross = VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "supportraidcross", "yes", 0) == 1;
    VEMOVOLINFOLIST *pOwn = nullptr;
    // Only a list enumerated here is kept in pOwn and freed; the caller's list is left alone.
    if (!pList) pList = pOwn = volume_mount_vol_all_enum(0, vemo::servtable::VolTypes(*pServ));
    int r = 0;
    for (const VEMOVOLINFOLIST *p = pList; p; p = p->next) {
        if (!(p->volType & pServ->volTypes)) continue;
        if (vemo::servtable::FsExcluded(pServ->excludedFs, p->fsType)) continue;
        if (!p->mounted || !p->usable) continue;
        // The disk check concerns the two internal volume types only; other allowed types pass
        // without it. It comes last because it lists all the spaces anew for each volume.
        if ((p->volType & (VOLUME_TYPE_INTERNAL | VOLUME_TYPE_INTERNAL_X)) && !raidCross &&
            !SpaceIsInternal(p->szMountPath))
            continue;
        vemo::servtable::Copy(szVolume, static_cast<size_t>(cbVolume), p->szMountPath);
        r = 1;
        break;
    }
    volume_mount_vol_info_free(pOwn);
    if (r == 1) return 1;
    VEMO_SET_ERR(VLIBERR_NO_VOLUME);
    // Passes on the result of the first search, so 0 means no data and no volume, while -1 means
    // that search failed as well.
    return found;
}
VEMO_GUARD_END(-1)

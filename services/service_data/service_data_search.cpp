// service_data_search: the volume that already holds a service's data.
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "shares/vemo_servtable.h"
#include "vlibc_error.h"

namespace {

// The first usable volume of the allowed kinds whose <root>/<dir> is a
// directory. 1 found, 0 none, -1 error.
int ScanVolumes(const VEMOVOLINFOLIST *pList, int volTypes, int excludedFs, const std::string &dir, char *szVolume,
                int cbVolume)
{
    if (dir.empty() || !szVolume || cbVolume < 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Stays null when the caller passes a list, so the free at the end concerns only a list
    // enumerated here and the caller keeps its own.
    VEMOVOLINFOLIST *pOwn = nullptr;
    if (!pList) pList = pOwn = volume_mount_vol_all_enum(0, volTypes);
    int found = 0;
    for (const VEMOVOLINFOLIST *p = pList; p; p = p->next) {
        // The type is tested again because a list passed in by the caller may hold volumes of
        // other kinds.
        if (!p->mounted || !p->usable || !(p->volType & volTypes)) continue;
        if (vemo::servtable::FsExcluded(excludedFs, p->fsType)) continue;
        const std::string path = std::string(p->szMountPath) + "/" + dir;
        // The handle is a temporary: only whether the directory opens matters, and the first match
        // in list order wins.
        if (vemo::DirOpenNoFollow(path.c_str()).valid()) {
            vemo::servtable::Copy(szVolume, static_cast<size_t>(cbVolume), p->szMountPath);
            found = 1;
            break;
        }
    }
    volume_mount_vol_info_free(pOwn);
    return found;
}

}  // namespace

// A share is located through its share record, while hidden and database folders have no such
// record here and are looked for on each candidate volume. szVolume is the output, and the result
// is 1 or 0 for the scanned kinds, or -1 on error.
extern "C" int service_data_search(const VEMOVOLINFOLIST *pList, const VEMO_SERVICE_SETTING *pServ, char *szVolume,
                                   int cbVolume)
try {
    if (!VEMO_ARG_OK(NULL != pServ, 0)) return -1;
    // A setting with id 0 does not use its own volume rules: it is limited to internal volumes and
    // no file system is excluded.
    const int volTypes = pServ->id != 0 ? vemo::servtable::VolTypes(*pServ) : VOLUME_TYPE_INTERNAL;
    const int excludedFs = pServ->id != 0 ? pServ->excludedFs : 0;
    int r;
    switch (pServ->kind) {
    case SERVICE_DIR_SHARE:
        // The lookup's result is returned unchanged; only a negative one is logged.
        r = service_volume_getby_share(pServ->szDir, szVolume, cbVolume);
        if (r < 0)
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Share path for service: share name = %s",
                         __FILE_NAME__, __LINE__, VLIBCErrorStateCode(), pServ->szName);
        return r;
    case SERVICE_DIR_HIDDEN:
    case SERVICE_DIR_DATABASE:
        // The caller's list is used only on this path, and a null list makes the scan enumerate
        // the volumes itself.
        r = ScanVolumes(pList, volTypes, excludedFs, pServ->szDir, szVolume, cbVolume);
        if (r < 0)
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Scan all volumes for service: share name = %s",
                         __FILE_NAME__, __LINE__, VLIBCErrorStateCode(), pServ->szName);
        return r;
    default:
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Bad Share type %d for service: share name = %s", __FILE_NAME__, __LINE__,
                     VLIBCErrorStateCode(), pServ->kind, pServ->szName);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
}
VEMO_GUARD_END(-1)

// service_set: places a service's data on a volume and links to it.
#include <string.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "vemo_share.h"
#include "vlibc_error.h"

// Works out the target folder, creates it if needed, moves existing data and sets the link last,
// so the link changes only once the earlier steps have succeeded.
extern "C" int service_set(int id, const char *szVolPath)
try {
    if (!VEMO_ARG_OK(NULL != szVolPath, 0)) return -1;
    if (!VEMO_ARG_OK(0 != *szVolPath, 0)) return -1;
    VEMO_SERVICE_SETTING serv;
    if (service_setting_get(id, &serv) < 0) {
        VEMO_LOG("[%X] Failed to Get info of service id = %d: VolPath = %s", VLIBCErrorStateCode(), id, szVolPath);
        return -1;
    }
    // A move needs a working link to another volume: linked on "/volume1" with "/volume2" asked
    // for, it is true. Without a working link nothing is moved, and the target is only created if
    // needed and linked.
    const bool move = serv.blLinkOk && strcmp(serv.szVolume, szVolPath) != 0;
    if (serv.blLinkOk && !move) return 0;  // already there

    std::string target;
    bool create = false;
    switch (serv.kind) {
    case SERVICE_DIR_SHARE: {
        VEMOSHARE *pShare = nullptr;
        // An existing share supplies its own stored name and needs no creation; otherwise the name
        // from the setting is used and the share folder is created.
        if (VEMOShareGet(serv.szName, &pShare) == 0 && pShare) {
            target = std::string(szVolPath) + "/" + pShare->szName;
        } else {
            target = std::string(szVolPath) + "/" + serv.szName;
            create = true;
        }
        // The name has been copied into target by now, so the share record can go.
        VEMOShareFree(pShare);
        break;
    }
    case SERVICE_DIR_HIDDEN:
    case SERVICE_DIR_DATABASE: {
        // A service named "mail" on "/volume1" gets "/volume1/@mail" when hidden and
        // "/volume1/@database/mail" as a database.
        target = serv.kind == SERVICE_DIR_HIDDEN ? std::string(szVolPath) + "/@" + serv.szName
                                                 : std::string(szVolPath) + "/@database/" + serv.szName;
        // A directory that already opens is used as it is.
        create = !vemo::DirOpenNoFollow(target.c_str()).valid();
        break;
    }
    default:
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("Error share type for service = %d", id);
        return -1;
    }
    if (create && VEMOServiceVolumeSet(&serv, target.c_str()) != 0) {
        VEMO_LOG("[%X] Failed to VEMOServiceVolumeSet : VolPath = %s , szVol=%s", VLIBCErrorStateCode(), target.c_str(),
                 szVolPath);
        return -1;
    }
    // Runs after the target was prepared and before the link is set; a failure leaves the link
    // step undone.
    if (move && service_volume_change(&serv, szVolPath) != 0) return -1;
    if (VEMOServiceLinkSet(id, target.c_str()) != 0) {
        VEMO_LOG("[%X] Failed to Set link for sharename = %s", VLIBCErrorStateCode(), serv.szName);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

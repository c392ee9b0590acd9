// VEMOServiceShareSetById: places a service's data where it belongs.
#include <stdio.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"

// Settles on a volume for a service and hands it to service_set: the service's present volume when
// its link is good, otherwise the one service_new_volume_decide writes. Any answer but 1 from that
// call ends in -1 before service_set runs.
extern "C" int VEMOServiceShareSetById(int id)
try {
    VEMO_SERVICE_SETTING serv;
    if (service_setting_get(id, &serv) < 0) return -1;
    char szVolume[sizeof serv.szVolume] = "";
    if (serv.blLinkOk) {
        snprintf(szVolume, sizeof szVolume, "%s", serv.szVolume);
    } else if (service_new_volume_decide(nullptr, &serv, szVolume, sizeof szVolume) != 1) {
        return -1;
    }
    if (service_set(id, szVolume) != 0) {
        VEMO_LOG("Failed to set service share %s: volume = %s", serv.szName, szVolume);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

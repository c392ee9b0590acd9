// UpdateTimeZone: sets the stored time zone again, so that the zone files of
// this build are written.
#include <stdlib.h>
#include <syslog.h>

#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_time.h"
#include "vlibc_error.h"

extern "C" int UpdateTimeZone(void)
try {
    std::vector<char> zone(256);
    int needed = 0;
    if (time_zone_get(zone.data(), static_cast<int>(zone.size()), &needed) < 0) {
        bool again = VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL && needed > 0;
        if (again) zone.assign(static_cast<size_t>(needed), '\0');
        if (!again || time_zone_get(zone.data(), static_cast<int>(zone.size()), &needed) < 0) {
            VEMO_LOG("get timezone failed");
            return -1;
        }
    }
    VEMO_LOG_RAW(LOG_WARNING, "update zoneinfo: %s", zone.data());
    // The zone set writes the clock file's UTC setting from the zone
    // itself.
    if (VEMOZoneSet(zone.data()) < 0) {
        VEMO_LOG("set timezone failed");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

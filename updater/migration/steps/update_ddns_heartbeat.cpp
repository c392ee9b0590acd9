// UpdateDDNSHeartbeat: turns the heartbeat on for the account of the
// maker's own DDNS service.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_ddns.h"
#include "vlibc_file.h"

extern "C" int UpdateDDNSHeartbeat(void)
try {
    vemo::migrate::HashPtr section(VLIBCSzHashAlloc(1024));
    if (!section) {
        VEMO_LOG("Out of memory");
        return 0;
    }
    SzHash *raw = section.release();
    int pairs = VLIBCFileGetSection(VEMO_DDNS_CONF, "Vemotrix", &raw);
    section.reset(raw);
    if (pairs > 0) VLIBCFileSetSectionValue(VEMO_DDNS_CONF, "Vemotrix", "enable_heartbeat", "yes", "\t%s=%s\n");
    return 0;
}
VEMO_GUARD_END(0)

// UpdateEventPassToCrypted: replaces the notification password that old
// builds kept in the clear (eventpass) by its scrambled form
// (eventpasscrypted).
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

// Reads the clear password, stores its scrambled form and only then removes the clear key. A
// failure before the removal therefore leaves the clear value for another run, which scrambles it
// again and overwrites eventpasscrypted.
extern "C" int UpdateEventPassToCrypted(void)
try {
    // Holds 4094 characters and the terminating null; a longer value is reported and left in
    // place, not cut.
    char szPass[4095] = {};
    int rc = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "eventpass", szPass, sizeof szPass, 0);
    if (rc < 0 && VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL) {
        VEMO_LOG(MIGRATE_LOG_CANNOT_CONVERT, "eventpass", VLIBC_INFO_CONF);
        return -1;
    }
    // A missing or empty key means nothing to convert and counts as success.
    if (rc <= 0) return 0;
    std::string crypted;
    if (!vemo::migrate::ScrambleClear(szPass, "eventpass", VLIBC_INFO_CONF, crypted, VEMO_HERE)) return -1;
    if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "eventpasscrypted", crypted.c_str(), VLIBC_INFO_PAIR_FORMAT) < 0) {
        VEMO_LOG("VLIBCFileSetKeyValue failed");
        return -1;
    }
    if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, "eventpass") < 0) {
        VEMO_LOG("VLIBCFileRemoveKey failed");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

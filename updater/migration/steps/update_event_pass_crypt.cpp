// UpdateEventPassCrypt: re-encodes the stored notification password
// (eventpasscrypted) in the current scrambled form.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int UpdateEventPassCrypt(void)
try {
    // Room for the scrambled form of the longest password that
    // UpdateEventPassToCrypted takes (4094 characters), so that no value
    // it wrote is refused here.
    char szStored[(4094 + 2) / 3 * 4 + 1] = {};
    int rc = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "eventpasscrypted", szStored, sizeof szStored, 0);
    if (rc < 0 && VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL) {
        VEMO_LOG(MIGRATE_LOG_CANNOT_CONVERT, "eventpasscrypted", VLIBC_INFO_CONF);
        return -1;
    }
    if (rc <= 0) return 0;
    std::string current;
    if (!vemo::migrate::RescrambleOld(szStored, "eventpasscrypted", VLIBC_INFO_CONF, current, VEMO_HERE)) return -1;
    if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "eventpasscrypted", current.c_str(), VLIBC_INFO_PAIR_FORMAT) < 0) {
        VEMO_LOG("VLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

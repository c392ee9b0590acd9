// UpdateSMSPasswdCrypt: re-encodes the SMS password of
// /usr/vemo/etc/vemosms.conf in the current scrambled form.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

extern "C" int UpdateSMSPasswdCrypt(void)
try {
    static const char kFile[] = "/usr/vemo/etc/vemosms.conf";
    char szStored[4095] = {};
    if (VLIBCFileGetSectionValue(kFile, "vemosms", "passwd", szStored, sizeof szStored) < 0) {
        if (VLIBCErrorStateCode() != VLIBERR_BUFFER_TOO_SMALL) return 0;  // nothing stored
        VEMO_LOG(MIGRATE_LOG_CANNOT_CONVERT, "passwd", kFile);
        return -1;
    }
    // An empty password has no other form: the section stays as it is.
    if (!szStored[0]) return 0;
    std::string current;
    if (!vemo::migrate::RescrambleOld(szStored, "passwd", kFile, current, VEMO_HERE)) return -1;
    if (VLIBCFileSetSectionValue(kFile, "vemosms", "passwd", current.c_str(), "%s=\"%s\"\n") < 0) {
        VEMO_LOG("VLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

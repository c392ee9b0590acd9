// UpdateSMSRemoveOrange: drops the SMS provider "Orange", which the new
// build no longer offers, and resets the SMS settings that used it.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"

// Removes the Orange section from the SMS settings, then reads which provider the vemosms section
// names. Only if that is Orange are its switch, provider, user and password reset; another
// provider keeps its settings. A failed removal, read or write ends the step with -1.
extern "C" int UpdateSMSRemoveOrange(void)
try {
    static const char kFile[] = "/usr/vemo/etc/vemosms.conf";
    static const char kSection[] = "vemosms";
    if (VLIBCFileRemoveSection(kFile, "Orange") < 0) {
        VEMO_LOG_ERRSTATE("Failed to remove section [%s] from %s", "Orange", kFile);
        return -1;
    }
    char szServer[64] = {};
    if (VLIBCFileGetSectionValue(kFile, kSection, "server", szServer, sizeof szServer) < 0) {
        VEMO_LOG_ERRSTATE("Failed to get section value [%s] from %s in %s", "server", kSection, kFile);
        return -1;
    }
    if (strcmp(szServer, "Orange") != 0) return 0;
    const struct {
        const char *key;
        const char *value;
    } reset[] = {{"sms_enable", "no"}, {"server", "clickatell"}, {"user", ""}, {"passwd", ""}};
    // The entries are written in order, with sms_enable first: if a later write fails, SMS is
    // already off.
    for (auto &r : reset) {
        if (VLIBCFileSetSectionValue(kFile, kSection, r.key, r.value, "\t%s=\"%s\"\n") < 0) {
            VEMO_LOG_ERRSTATE("Failed to set section value [%s] from %s in %s", r.key, kSection, kFile);
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)

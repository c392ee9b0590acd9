// UpdateNsswitchConf: points the name-service switch at LDAP or winbind when
// the box is bound to a directory or joined to a domain.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_nss.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int UpdateNsswitchConf(void)
try {
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "ldapbinded", "yes", 0) == 1) {
        if (ldap_nss_switch(1) != 0) {
            VEMO_LOG("Failed to set ldap to [%s]", "/etc/nsswitch.conf");
            return -1;
        }
    } else if (VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "domainjoined", "yes", 0) == 1) {
        if (wins_nss_switch(1) != 0) {
            VEMO_LOG("Failed to set winbind to [%s]", "/etc/nsswitch.conf");
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)

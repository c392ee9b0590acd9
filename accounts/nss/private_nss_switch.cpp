// The switch of one source with the other kept behind it.
#include "vemo_nss.h"
#include "vemo_nss_switch.h"

namespace vemo::accounts {

int NssSwitch(const char *source, const char *other, bool on)
{
    const char *databases[] = {"passwd", "shadow", "group"};
    for (const char *db : databases)
        if (ldap_nss_set(db, other, 0) != 0) return -1;
    for (const char *db : databases)
        if (ldap_nss_set(db, source, on ? 1 : 0) != 0) return -1;
    if (on)
        for (const char *db : databases)
            if (ldap_nss_set(db, other, 1) != 0) return -1;
    return 0;
}

}  // namespace vemo::accounts

// firewall_rules_reload_default: reloads the firewall rules of /etc/firewall.
#include "vemo_firewall.h"

extern "C" int firewall_rules_reload_default(void)
{
    const int options[1] = {0};
    return firewall_rules_reload(FIREWALL_CONF_DIR, options);
}

// wins_nss_switch: winbind (then ldap) on, or both off, in nsswitch.conf.
#include "vemo_nss.h"
#include "vemo_nss_switch.h"

extern "C" int wins_nss_switch(int blEnable) { return vemo::accounts::NssSwitch("winbind", "ldap", blEnable != 0); }

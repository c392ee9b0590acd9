// ldap_nss_switch: ldap (then winbind) on, or both off, in nsswitch.conf.
#include "vemo_nss.h"
#include "vemo_nss_switch.h"

extern "C" int ldap_nss_switch(int blEnable) { return vemo::accounts::NssSwitch("ldap", "winbind", blEnable != 0); }

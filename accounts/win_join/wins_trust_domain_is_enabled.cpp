// wins_trust_domain_is_enabled: trusted domains are always listed.
#include "vemo_win_join.h"

extern "C" int wins_trust_domain_is_enabled(void) { return 1; }

// service_pppoe_is_connected_reset: the PPPoE connection check that switches
// PPPoE off when its connection is gone.
#include "vemo_daemon_ctrl.h"

extern "C" int service_pppoe_is_connected_reset(void) { return service_pppoe_is_connected(1); }

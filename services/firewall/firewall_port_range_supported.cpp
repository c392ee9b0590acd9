// firewall_port_range_supported: whether the firewall lists port ranges.
#include "vemo_firewall.h"

extern "C" int firewall_port_range_supported(void) { return 1; }

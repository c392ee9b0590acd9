// net_stat_free: releases an array of net_stat_init.
#include <stdlib.h>

#include "vemo_net.h"

extern "C" void net_stat_free(NET_STAT *pStats) { free(pStats); }

/* The network library: its settings and readers (vemo_net_settings.h) and
 * the DNS writers (vemo_net_dns.h). */
#ifndef VEMO_NET_H
#define VEMO_NET_H

#include "vemo_net_dns.h"
#include "vemo_net_settings.h"

#endif

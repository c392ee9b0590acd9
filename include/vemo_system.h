/* Small facts about the running box: its memory (vemo_system_mem.h), how
 * it boots (vemo_system_boot.h), Wake-on-LAN of an interface (vemo_wol.h),
 * and the network backup service (vemo_netbkp.h). */
#ifndef VEMO_SYSTEM_H
#define VEMO_SYSTEM_H

#include "vemo_netbkp.h"
#include "vemo_system_boot.h"
#include "vemo_system_mem.h"
#include "vemo_wol.h"

#endif

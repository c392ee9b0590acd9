// net_stat_init: an array of interface counter records.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

// Allocates zeroed records, so all other fields start at 0, and marks each one used. A count of 0
// is refused, so NULL always means an error.
extern "C" NET_STAT *net_stat_init(unsigned count)
{
    if (count == 0) {
        VEMO_BAD_ARG(0 != nItem, count);
        return nullptr;
    }
    NET_STAT *stats = static_cast<NET_STAT *>(calloc(count, sizeof(NET_STAT)));
    if (!stats) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (unsigned i = 0; i < count; i++) stats[i].used = 1;
    return stats;
}

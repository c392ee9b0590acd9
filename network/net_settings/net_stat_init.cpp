// net_stat_init: an array of interface counter records.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

// Allocates nItem zeroed records and marks each one used; the caller releases the array with
// net_stat_free. A count of zero or a failed allocation gives null.
extern "C" NET_STAT *net_stat_init(unsigned nItem)
{
    if (!VEMO_ARG_OK(0 != nItem, nItem)) {
        return nullptr;
    }
    NET_STAT *stats = static_cast<NET_STAT *>(calloc(nItem, sizeof(NET_STAT)));
    if (!stats) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (unsigned i = 0; i < nItem; i++) stats[i].used = 1;
    return stats;
}

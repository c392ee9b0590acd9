// net_cal_mask: the prefix length of a contiguous netmask.
#include <stdint.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

extern "C" int net_cal_mask(const unsigned int values[4])
{
    if (!values) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    uint32_t mask = 0;
    for (int i = 0; i < 4; i++) {
        if (values[i] > 255) {
            VEMO_SET_ERR(VLIBERR_BAD_IP);
            return 0;
        }
        mask = (mask << 8) | values[i];
    }
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000U >> prefix))) prefix++;
    // Bits left after the prefix mean a gap, as in 255.0.255.0. The bound comes first because
    // shifting by 32 is undefined.
    if (prefix < 32 && (mask << prefix) != 0) {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 0;
    }
    return prefix;
}

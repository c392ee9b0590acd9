// afputil_query_network: not built yet. Until the AFP settings land, the box
// acts as one without a readable AFP configuration.
#include "vemo_afp.h"

#include "private/vemo_log.h"

extern "C" int afputil_query_network(void)
{
    VEMO_LOG("afputil_query_network is not built yet");
    VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
    return -1;
}

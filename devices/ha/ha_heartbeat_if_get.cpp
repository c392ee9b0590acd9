// The name of the HA heartbeat network interface.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_heartbeat_if_get(char *szBuf, size_t cbBuf)
{
    return vemo::HaCall<HA_GET_HEARTBEAT_IF_FN>("HAGetHeartbeatIF", -1,
                                                [&](HA_GET_HEARTBEAT_IF_FN fn) { return fn(szBuf, cbBuf); });
}

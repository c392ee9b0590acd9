// The drbd device the HA package keeps for a space.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_drbd_name_get(const char *szSpace, char *szBuf, size_t cbBuf)
{
    return vemo::HaCall<HA_DRBD_NAME_GET_FN>("VEMODrbdNameGet", -1,
                                             [&](HA_DRBD_NAME_GET_FN fn) { return fn(szSpace, szBuf, cbBuf); });
}

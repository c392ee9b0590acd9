// Grows the replication of a space after the device beneath it grew.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_space_expand_resize(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice)
{
    return vemo::HaCall<HA_SPACE_EXPAND_RESIZE_FN>("VEMOHASpaceExpandResize", -1,
                                                   [&](HA_SPACE_EXPAND_RESIZE_FN fn) { return fn(pSpace, szDevice); });
}

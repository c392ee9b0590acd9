// Replicates a space built on a device through the HA package.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_space_create(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice)
{
    return vemo::HaCall<HA_SPACE_CREATE_FN>("VEMOHASpaceCreate", -1,
                                            [&](HA_SPACE_CREATE_FN fn) { return fn(pSpace, szDevice); });
}

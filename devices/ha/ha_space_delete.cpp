// Ends the replication of a space in the HA package.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_space_delete(struct _tag_SPACE_INFO_ *pSpace)
{
    return vemo::HaCall<HA_SPACE_DELETE_FN>("VEMOHASpaceDelete", -1, [&](HA_SPACE_DELETE_FN fn) { return fn(pSpace); });
}

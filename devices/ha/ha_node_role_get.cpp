// The role of this HA node in the event log (1, 2 or 3; 0 none).
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_node_role_get(void)
{
    return vemo::HaCall<HA_NODE_ROLE_GET_FN>("HANodeRoleGet", 0, [](HA_NODE_ROLE_GET_FN fn) { return fn(); });
}

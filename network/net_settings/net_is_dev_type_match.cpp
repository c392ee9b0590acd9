// net_is_dev_type_match: whether an interface belongs to a class.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

// Fetches the interfaces of the given type through VLIBNetGetInterfaceInfo and looks for an exact
// name match among them. A failed query and an empty list both give 0, just as a missing name
// does.
extern "C" int net_is_dev_type_match(const char *szName, int type)
{
    if (!szName) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    NET_IF_INFO list[NET_IF_MAX];
    memset(list, 0, sizeof list);
    int count = VLIBNetGetInterfaceInfo(list, NET_IF_MAX, type);
    if (count < 1) {
        VEMO_LOG("Failed to VLIBNetGetInterfaceInfo(0x%X)=[%d], vemoerr=[0x%04X]", type, count, VLIBCErrorStateCode());
        return 0;
    }
    for (int i = 0; i < count; i++)
        if (strcmp(list[i].szName, szName) == 0) return 1;
    VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
    return 0;
}

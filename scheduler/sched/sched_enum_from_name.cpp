// VEMOSchedEnumFromName: the value of a name in a value/name list.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedEnumFromName(const VEMO_SCHED_ENUM *enum_list, const char *szName)
{
    if (!VEMO_ARG_OK(((void *)0) != enum_list, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szName, 0)) return -1;
    for (const VEMO_SCHED_ENUM *pair = enum_list; pair->name; pair++) {
        if (strcmp(pair->name, szName) == 0) return pair->value;
    }
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}

// VEMOSchedEnumToName: the name of a value in a value/name list.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" const char *VEMOSchedEnumToName(const VEMO_SCHED_ENUM *enum_list, int value)
{
    if (!VEMO_ARG_OK(((void *)0) != enum_list, 0)) return nullptr;
    for (const VEMO_SCHED_ENUM *pair = enum_list; pair->name; pair++) {
        if (pair->value == value) return pair->name;
    }
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return nullptr;
}

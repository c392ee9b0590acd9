// The value/name lists of the task state and the task type.
#include "vemo_sched.h"

extern "C" const VEMO_SCHED_ENUM VEMOSchedStateList[] = {
    {VEMO_SCHED_STATE_DISABLED, "disabled"},
    {VEMO_SCHED_STATE_ENABLED, "enabled"},
    {VEMO_SCHED_STATE_NOT_EXISTED, "NotExisted"},
    {-1, nullptr},
};

extern "C" const VEMO_SCHED_ENUM VEMOSchedTypeList[] = {
    {VEMO_SCHED_TYPE_ONCE, "once"},       {VEMO_SCHED_TYPE_DAILY, "daily"},   {VEMO_SCHED_TYPE_WEEKLY, "weekly"},
    {VEMO_SCHED_TYPE_MONTHLY, "monthly"}, {VEMO_SCHED_TYPE_YEARLY, "yearly"}, {-1, nullptr},
};

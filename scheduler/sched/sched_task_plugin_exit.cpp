// VEMOSchedTaskPluginExit: releases a task plug-in event's handle.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskPluginExit(VEMO_SCHED_PLUGIN_EVENT *pEvent)
{
    if (!pEvent) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (plugin_exit(&pEvent->handle) < 0) {
        VEMO_LOG_ERRSTATE("Fail to do plugin exit");
        return -1;
    }
    return 0;
}

// VEMOSchedTaskPluginRun: hands a task event to the plug-in scripts.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

namespace {

// The fifteen values of a task, each cut to 31 characters as the scripts
// have always received them.
bool SetTaskArgs(void *handle, const char *prefix, const VEMO_SCHED_TASK *t)
{
    char v[32];
    // Texts are cut to the buffer, as "%s" into it would.
    auto text = [&](const char *field, size_t cbField) {
        const size_t n = strnlen(field, cbField < sizeof v ? cbField : sizeof v - 1);
        memcpy(v, field, n);
        v[n] = '\0';
    };
    auto set = [&](const char *name) { return plugin_set_arg(handle, (std::string(prefix) + name).c_str(), v) == 0; };
    snprintf(v, sizeof v, "%ld", (long)t->id);
    if (!set("TASK_ID")) return false;
    snprintf(v, sizeof v, "%ld", (long)t->backend);
    if (!set("BACKEND")) return false;
    snprintf(v, sizeof v, "%u", t->owner);
    if (!set("OWNER")) return false;
    text(t->szName, sizeof t->szName);
    if (!set("NAME")) return false;
    snprintf(v, sizeof v, "%d", t->state);
    if (!set("STATE")) return false;
    snprintf(v, sizeof v, "%d", t->type);
    if (!set("TYPE")) return false;
    text(t->szApp, sizeof t->szApp);
    if (!set("APP")) return false;
    snprintf(v, sizeof v, "%u", t->startYear);
    if (!set("YEAR")) return false;
    snprintf(v, sizeof v, "%u", t->startMonth);
    if (!set("MONTH")) return false;
    snprintf(v, sizeof v, "%u", t->startDay);
    if (!set("DAY")) return false;
    snprintf(v, sizeof v, "%u", t->runHour);
    if (!set("HOUR")) return false;
    snprintf(v, sizeof v, "%u", t->runMin);
    if (!set("MIN")) return false;
    snprintf(v, sizeof v, "%u", t->repeatHour);
    if (!set("REPEAT_HOUR")) return false;
    snprintf(v, sizeof v, "%u", t->lastWorkHour);
    if (!set("LAST_WORK_HOUR")) return false;
    text(t->szWeek, sizeof t->szWeek);
    return set("WEEK");
}

}  // namespace

extern "C" int VEMOSchedTaskPluginRun(PLUGIN_ACTION action, VEMO_SCHED_PLUGIN_EVENT *pEvent)
try {
    if (!pEvent || pEvent->handle.initialised != 1) return -1;
    if (!pEvent->pOldTask && !pEvent->pNewTask) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (plugin_set_arg_int(&pEvent->handle, "RESULT", pEvent->result) < 0) return -1;
    if (pEvent->pOldTask && !SetTaskArgs(&pEvent->handle, "ORG_", pEvent->pOldTask)) return -1;
    if (pEvent->pNewTask && !SetTaskArgs(&pEvent->handle, "NEW_", pEvent->pNewTask)) return -1;
    return plugin_action(action, &pEvent->handle);
}
VEMO_GUARD_END(-1)

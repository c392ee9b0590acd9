// The process's back-end table and the row lookup of the dispatchers.
#include "vemo_sched_backend.h"

#include <stdlib.h>
#include <syslog.h>

namespace vemo {

// Holds the one back-end table of the process and sends create, edit and get-default calls to the
// row that serves the task. SchedRunSlot asks SchedFindRow for a row by id and slot, then calls
// that row's function. The function-local static starts zeroed, so lookups find nothing until
// VEMOSchedBackendInit has filled it.
SchedBackendTable &SchedBackends()
{
    static SchedBackendTable table{};
    return table;
}

// A row matches only if its id is right and it has a function for the slot, so SchedRunSlot does
// not call a null pointer.
int SchedFindRow(int32_t backend, SchedSlot slot)
{
    SchedBackendTable &t = SchedBackends();
    for (int row = 0; row < t.count; row++) {
        const VEMO_SCHED_BACKEND &b = t.rows[row];
        if (b.id != backend) continue;
        const bool has = (slot == SchedSlot::Create && b.create) || (slot == SchedSlot::Edit && b.edit) ||
                         (slot == SchedSlot::GetDefault && b.get_default);
        if (has) return row;
    }
    return -1;
}

int SchedRunSlot(SchedSlot slot, VEMO_SCHED_TASK *pTask, SourcePos pos)
{
    const char *name = slot == SchedSlot::Create ? "create" : slot == SchedSlot::Edit ? "edit" : "get_default";
    const int row = SchedFindRow(pTask->backend, slot);
    if (row < 0) {
        syslog(LOG_ERR, "%s:%d No %s backend (%ld) is found for task [%ld] ", pos.file, pos.line, name,
               (long)pTask->backend, (long)pTask->id);
        VLIBCErrorStateSet(VLIBERR_NOT_FOUND, pos.file, pos.line);
        return -1;
    }
    const VEMO_SCHED_BACKEND &b = SchedBackends().rows[row];
    const int ret = slot == SchedSlot::Create ? b.create(pTask)
                    : slot == SchedSlot::Edit ? b.edit(pTask)
                                              : b.get_default(pTask);
    if (ret < 0)
        syslog(LOG_ERR, "%s:%d Failed to %s for backend [%ld] id:[%ld] " VEMO_ERR_FMT, pos.file, pos.line, name,
               (long)row, (long)pTask->id, VEMO_ERR_ARGS);
    return ret;
}

// Takes ownership of event: the POST plug-ins see the result filled in, and then the event is
// freed. A null event is ignored.
void SchedPluginPost(VEMO_SCHED_PLUGIN_EVENT *event, int result, SourcePos pos)
{
    if (!event) return;
    event->result = result;
    if (VEMOSchedTaskPluginRun(PLUGIN_POST, event) < 0)
        syslog(LOG_ERR, "%s:%d Fail to execute task plugin (POST)", pos.file, pos.line);
    (void)VEMOSchedTaskPluginExit(event);
    free(event);
}

}  // namespace vemo

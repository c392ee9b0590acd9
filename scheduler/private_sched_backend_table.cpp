// The process's back-end table and the row lookup of the dispatchers.
#include "vemo_sched_backend.h"

namespace vemo {

SchedBackendTable &SchedBackends()
{
    static SchedBackendTable table{};
    return table;
}

int SchedFindRow(int32_t backend, SchedSlot slot)
{
    SchedBackendTable &t = SchedBackends();
    for (int row = 0; row < t.count; row++) {
        const VEMO_SCHED_BACKEND &b = t.rows[row];
        if (b.id != backend) continue;
        const bool has = (slot == SchedSlot::Create && b.create) ||
                         (slot == SchedSlot::Edit && b.edit) ||
                         (slot == SchedSlot::GetDefault && b.get_default);
        if (has) return row;
    }
    return -1;
}

}  // namespace vemo

// external_auto_power_on_set: loads the enabled power-on times of the
// schedule file into the BIOS device.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_autopower_conf.h"

extern "C" int external_auto_power_on_set(void)
try {
    std::vector<AUTO_POWER_SCHED_ENTRY> list;
    if (vemo::AutoPowerConfRead(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, list) < 0) return -1;
    AUTO_POWER_ON_HW hw{};
    for (const AUTO_POWER_SCHED_ENTRY &e : list) {
        if (e.enabled != 1) continue;
        hw.items[hw.count++] = AUTO_POWER_ON_HW_ITEM{e.minute, e.hour, e.weekdays};
    }
    hw.enabled = hw.count > 0 ? 1 : 0;
    // A board left in the wrong standby state still gets its schedule.
    external_modify_eup_status();
    if (external_auto_power_on_hw_set(&hw) < 0) {
        VEMO_LOG("set auto poweron fail");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

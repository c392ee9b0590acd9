// external_modify_eup_status: sets the EuP (deep standby) state of the board.
// A board in deep standby wakes neither on LAN nor on the clock, so EuP goes
// off when Wake-on-LAN is on or a power-on time is enabled.
#include <stdio.h>

#include "platform/bios_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_autopower_conf.h"
#include "vemo_wol.h"

namespace {

// Answers of the BIOS's EuP check.
constexpr int kEupNothingToDo = 2;
constexpr int kEupNoPowerOnCheck = 0;

}  // namespace

extern "C" int external_modify_eup_status(void)
try {
    int answer;
    {
        vemo::UniqueFd fd(vemobios_open());
        if (!fd.valid()) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        answer = vemo::platform::BiosDeviceRequest(fd.get(), vemo::platform::kBiosEupCheck, nullptr);
    }
    if (answer == kEupNothingToDo) return 0;
    const int ports = internal_netif_num_get();
    if (ports <= 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    bool wol = false;
    for (int i = 0; i < ports && !wol; i++) {
        char name[32];
        snprintf(name, sizeof name, "eth%d", i);
        wol = net_wol_is_enabled(name) == 1;
    }
    bool eupOn;
    if (wol) {
        eupOn = false;
    } else if (answer != kEupNoPowerOnCheck) {
        std::vector<AUTO_POWER_SCHED_ENTRY> list;
        if (vemo::AutoPowerConfRead(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, list) < 0) return -1;
        eupOn = true;
        for (const AUTO_POWER_SCHED_ENTRY &e : list) eupOn = eupOn && e.enabled != 1;
    } else {
        eupOn = true;
    }
    return external_superio_eup_control(eupOn ? 1 : 0);
}
VEMO_GUARD_END(-1)

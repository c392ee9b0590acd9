// external_auto_power_on_hw_set: loads a power-on schedule into the BIOS
// device. The BIOS keeps UTC, so every time is moved from local time, with
// its weekdays when it crosses midnight.
#include <time.h>

#include "platform/bios_device.h"
#include "private/vemo_clock.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_autopower.h"

static_assert(sizeof(AUTO_POWER_ON_HW) == 308);

namespace {

// Seconds west of UTC of local time now, summer time included.
long LocalOffsetWest()
{
    tzset();
    struct tm local {};
    vemo::LocalTime(vemo::NowSeconds(), &local);
    return -local.tm_gmtoff;
}

// The item moved by `offset` seconds (west of UTC).
AUTO_POWER_ON_HW_ITEM ToUtc(const AUTO_POWER_ON_HW_ITEM &item, long offset)
{
    // Bit c of the mask moves to table[day + c], day 0 the day before, 1
    // the same day, 2 the day after.
    static const uint8_t kShift[] = {0x40, 1, 2, 4, 8, 0x10, 0x20, 0x40, 1};
    const long hourOffset = offset / 3600;
    const long minuteOffset = (offset % 3600) / 60;
    long hour = item.hour;
    const long m = item.minute + minuteOffset;
    if (m < 0) hour -= 1;
    if (m >= 60) hour += 1;
    const long h = hour + hourOffset + 24;
    const long day = h / 24;
    AUTO_POWER_ON_HW_ITEM out{};
    out.minute = static_cast<uint8_t>((m + 60) % 60);
    out.hour = static_cast<uint8_t>(h % 24);
    for (long c = 0; c < 7; c++) {
        const long at = day + c;
        if ((item.weekdays & (1u << c)) && at >= 0 && at < static_cast<long>(sizeof kShift))
            out.weekdays = static_cast<uint8_t>(out.weekdays | kShift[at]);
    }
    return out;
}

}  // namespace

extern "C" int external_auto_power_on_hw_set(const AUTO_POWER_ON_HW *pHw)
try {
    if (!VEMO_ARG_OK(NULL != pHw, 0)) return -1;
    namespace pf = vemo::platform;
    AUTO_POWER_ON_HW load{};
    if (pHw->enabled == 0) {
        load = *pHw;
    } else {
        load.count = pHw->count;
        load.enabled = pHw->enabled;
        const long offset = LocalOffsetWest();
        const int used = pHw->count < 0 ? 0 : pHw->count > VEMO_AUTO_POWER_MAX ? VEMO_AUTO_POWER_MAX : pHw->count;
        for (int i = 0; i < used; i++) load.items[i] = ToUtc(pHw->items[i], offset);
    }
    {
        vemo::UniqueFd fd(vemobios_open());
        if (!fd.valid()) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        if (pf::BiosDeviceRequest(fd.get(), pf::kBiosPowerOnLoad, &load) < 0) {
            VEMO_LOG("Failed to load the power-on schedule (%m)");
            return -1;
        }
    }
    external_uart2_event_send(pHw->enabled == 0 ? VEMO_EVENT_AUTO_POWER_ON_DISABLED : VEMO_EVENT_AUTO_POWER_ON_ENABLED,
                              0, nullptr);
    return 0;
}
VEMO_GUARD_END(-1)

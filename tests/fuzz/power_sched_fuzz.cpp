// The auto power schedule file: both lists read, one rewritten, and the
// power-on times converted and loaded into the BIOS device's emulation.
#include "fuzz_kit.h"
#include "vemo_autopower.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::WriteInput(VEMO_POWER_SCHED_CONF, std::string_view(reinterpret_cast<const char *>(data), size));
    vemo::fuzz::WriteInput(VEMO_BIOS_DEVICE, "eup 2\n");
    AUTO_POWER_SCHED_ENTRY entries[VEMO_AUTO_POWER_MAX];
    const int on = VEMOAutoPowerConfGet(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, entries);
    VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, VEMO_AUTO_POWER_MAX, entries);
    external_auto_power_on_set();
    if (on > 0) VEMOAutoPowerConfSet(VEMO_AUTO_POWER_OFF, on, entries);
    return 0;
}

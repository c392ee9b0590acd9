// Whether the box supports expansion units, as its BIOS device tells.
#include "vemo_ebox.h"

#include "platform/bios_device.h"
#include "private/vemo_fd.h"
#include "vemo_autopower.h"

namespace {

// Only a yes is kept: a BIOS that said no is asked again.
bool gSupported = false;

}  // namespace

extern "C" int ebox_is_supported(void)
{
    if (gSupported) return 1;
    vemo::UniqueFd fd(vemobios_open());
    if (!fd.valid()) return 0;
    int value = 0;
    if (vemo::platform::BiosDeviceRequest(fd.get(), vemo::platform::kBiosEboxSupport, &value) < 0) return 0;
    if (value == 0 || value == 3) return 0;
    gSupported = true;
    return 1;
}

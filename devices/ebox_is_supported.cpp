// Whether the box supports expansion units.
// Placeholder: answers as a box without expansion-unit support.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_is_supported(void)
{
    VEMO_LOG("%s is not built yet; no expansion-unit support", __func__);
    return 0;
}

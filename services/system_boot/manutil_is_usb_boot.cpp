// manutil_is_usb_boot: whether the box booted from a USB boot device.
#include <stdio.h>
#include <stdlib.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "private/vemo_rewrite.h"
#include "vemo_system_boot.h"

extern "C" int manutil_is_usb_boot(void)
{
    vemo::UniqueFile fp(vemo::OpenTextFile(SZF_SYS_HAS_DYN_MODULE));
    if (!fp) {
        VEMO_LOGF("failed to open %s", SZF_SYS_HAS_DYN_MODULE);
        return 0;
    }
    char line[64];
    if (!fgets(line, sizeof line, fp.get())) {
        VEMO_LOG("fgets failed for SZF_SYS_HAS_DYN_MODULE");
        return 0;
    }
    // Text that is no number reads as 0.
    return vemo::LeadingSignedInt(line) != 0 ? 1 : 0;
}

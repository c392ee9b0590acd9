// ShareSetVolumeCheck: whether a folder's volume can take a share.
#include <string.h>

#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_share_set.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

// Answers 1 when the volume under a path can take a share, otherwise 0 with the reason in the
// error code; ShareCreate reads the read-only code to still accept a folder that exists.
extern "C" int ShareSetVolumeCheck(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath, 0)) return 0;
    VEMOVOLINFOLIST node;
    memset(&node, 0, sizeof node);
    if (volume_mount_vol_info_get(szPath, &node) != 0) {
        VEMO_LOG_ERRSTATE("VEMOMountVolInfoGet() failed");
        return 0;
    }
    if (!node.mounted) {
        VEMO_SET_ERR(VLIBERR_NO_VOLUME);
        return 0;
    }
    // USB and SATA volumes pass by type alone.
    if (node.usable || node.volType == VOLUME_TYPE_USB || node.volType == VOLUME_TYPE_SATA) return 1;
    VEMO_SET_ERR(VLIBERR_READ_ONLY_FS);
    return 0;
}

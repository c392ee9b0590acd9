// volume_is_writable: whether the volume that holds a path can be written.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_volume.h"

// Reduces the path to its volume root, fetches the mount information of that root and returns its
// usable field. Failures also answer 0, so the return value alone does not tell an error from a
// volume that cannot be written.
extern "C" int volume_is_writable(const char *szPath)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    VOLUME_PATH vol;
    if (volume_path_parse(szPath, &vol) != 0) {
        VEMO_SET_ERR(VLIBERR_NOT_VOLUME);
        VEMO_LOG("Fail to parse volume path from [%s]", szPath);
        return 0;
    }
    VEMOVOLINFOLIST node;
    memset(&node, 0, sizeof node);
    if (volume_mount_vol_info_get(vol.szRoot, &node) != 0) {
        VEMO_LOG_ERRSTATE("Fail to get mount volume info of path [%s]. ", vol.szRoot);
        return 0;
    }
    return node.usable;
}

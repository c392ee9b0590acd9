// VEMOShareNamePathGet: the volume root of a share path.
#include <cstdio>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_volume.h"

// Reduces a share path to the root that volume_path_parse finds in it. A path that does not parse
// sets VLIBERR_NOT_VOLUME and leaves the buffer untouched; a root longer than the buffer is cut to
// fit.
extern "C" int VEMOShareNamePathGet(const char *szSharePath, char *szVolPath, int sizeVolPath)
{
    if (!VEMO_ARG_OK(((void *)0) != szSharePath, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szVolPath, 0)) return -1;
    if (!VEMO_ARG_OK(0 < sizeVolPath, sizeVolPath)) return -1;
    VOLUME_PATH vol;
    if (volume_path_parse(szSharePath, &vol) != 0) {
        VEMO_SET_ERR(VLIBERR_NOT_VOLUME);
        return -1;
    }
    std::snprintf(szVolPath, static_cast<size_t>(sizeVolPath), "%s", vol.szRoot);
    return 0;
}

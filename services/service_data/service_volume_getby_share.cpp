// service_volume_getby_share: the volume that holds a share's folder.
#include <cstddef>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "shares/vemo_servtable.h"
#include "vemo_share.h"
#include "vlibc_error.h"

// Looks a share up by name and gives the parent directory of its path as the volume. The result
// has three values: 1 with szVolume filled, 0 when the lookup yields no share and szVolume is left
// untouched, and -1 for bad arguments.
extern "C" int service_volume_getby_share(const char *szShareName, char *szVolume, int cbVolume)
try {
    if (!szShareName || !szShareName[0] || !szVolume || cbVolume < 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_PRI(LOG_DEBUG, "Bad parameters");
        return -1;
    }
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGet(szShareName, &pShare) != 0 || !pShare) {
        VEMOShareFree(pShare);
        return 0;
    }
    vemo::servtable::Copy(szVolume, static_cast<size_t>(cbVolume), vemo::servtable::Parent(pShare->szPath));
    VEMOShareFree(pShare);
    return 1;
}
VEMO_GUARD_END(-1)

// service_setting_get: a row of the service table with its link state.
#include <stdio.h>

#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_link.h"
#include "shares/vemo_servtable.h"
#include "vemo_volume_path.h"
#include "vlibc_error.h"

// Copies a service's table row to the caller and adds the current state of its link. The return
// value is that of service_volume_getby_link: 1 for a link with a good target, 0 for none, -1 on
// error.
extern "C" int service_setting_get(int id, VEMO_SERVICE_SETTING *pServ)
try {
    if (!VEMO_ARG_OK(id >= 1 && id <= SERV_SHARE_ID_MAX, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pServ, 0)) return -1;
    // Must come before the row is copied, or the copy would miss the change.
    vemo::servtable::ApplyUsbVolumeChange();
    *pServ = *vemo::servtable::Row(id);
    vemo::servtable::Copy(pServ->szDir, sizeof pServ->szDir, vemo::servtable::DirName(*pServ));
    if (vemo::servtable::SupportTest(id)) pServ->blSupported = 1;
    int r = service_volume_getby_link(pServ->szLinkPath, pServ->szLinkTarget, sizeof pServ->szLinkTarget,
                                      pServ->szVolume, sizeof pServ->szVolume);
    if (r < 0) return -1;
    if (r == 1) pServ->blLinkOk = 1;
    // A volume can be known even when the link check gave 0.
    if (pServ->szVolume[0]) {
        // Clears older errors, so the code logged below belongs to this parse. A failed parse is
        // only logged.
        VLIBCErrorStateSetCode(VLIBERR_NONE);
        VOLUME_NUM num;
        if (volume_path_num_parse(pServ->szVolume, &num) != 1)
            VEMO_LOG("Failed to check volume type: path=[%s], vemoerr=0x%04X", pServ->szVolume, VLIBCErrorStateCode());
        else if (num.volType == VOLUME_TYPE_USB || num.volType == VOLUME_TYPE_SATA) pServ->blExternal = 1;
    }
    return r;
}
VEMO_GUARD_END(-1)

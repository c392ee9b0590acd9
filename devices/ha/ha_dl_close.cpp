// Gives one reference to the HA library back; closes it at zero.
#include "vemo_ha.h"

#include <dlfcn.h>

#include "vemo_hadl.h"
#include "private/vemo_log.h"

extern "C" void ha_dl_close(void)
{
    if (vemo::gHADLHandleRef < 0) {
        VEMO_LOG("gHADLHandleRef < 0.");
        vemo::gHADLHandleRef = 0;
    } else if (vemo::gHADLHandleRef == 0) {
        if (vemo::gHADLHandle) VEMO_LOG("gHADLHandleRef == 0 but gHADLHandle exists.");
    } else {
        --vemo::gHADLHandleRef;
    }
    if (vemo::gHADLHandleRef == 0 && vemo::gHADLHandle) {
        dlclose(vemo::gHADLHandle);
        vemo::gHADLHandle = nullptr;
    }
}

// Looks a function up in the HA library, loading it first.
#include "vemo_ha.h"

#include <dlfcn.h>

#include "vemo_hadl.h"
#include "private/vemo_log.h"

extern "C" int VEMOHADlGetFP(const char *szFunc, void **ppFunc)
{
    if (!szFunc || !ppFunc) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("Failed to VEMOHADlGetFP: %s.\n", szFunc ? szFunc : "(null)");
        return -1;
    }
    switch (ha_dl_init()) {
    case 0:
        // A symbol the library lacks still answers 0, with *ppFunc null. The caller must then
        // release the reference itself, as HaCall does with ha_dl_close.
        dlerror();
        *ppFunc = dlsym(vemo::gHADLHandle, szFunc);
        return 0;
    // This result is passed on without a log line.
    case -2:
        return -2;
    default:
        VEMO_LOG("Failed to VEMOHADlGetFP: %s.\n", szFunc);
        return -1;
    }
}

// Opens and initialises the HA library; one reference per successful call.
#include "vemo_ha.h"

#include <dlfcn.h>

#include "vemo_hadl.h"
#include "private/vemo_log.h"

namespace {

// A library whose initialiser is missing or fails is closed and forgotten,
// so that the next call tries again.
int Forget(void *handle)
{
    dlclose(handle);
    vemo::gHADLHandle = nullptr;
    return -1;
}

}  // namespace

extern "C" int ha_dl_init(void)
{
    if (vemo::gHADLHandleRef < 0) {
        VEMO_LOG("gHADLHandleRef < 0.");
        vemo::gHADLHandleRef = 0;
    }
    if (vemo::gHADLHandle) {
        ++vemo::gHADLHandleRef;
        return 0;
    }
    if (!ha_is_running()) return -2;

    void *handle = dlopen(VEMO_HA_LIB_PATH, RTLD_LAZY);
    if (!handle) {
        VEMO_LOG("Failed to dlopen.\n");
        return -1;
    }
    dlerror();
    void *sym = dlsym(handle, "HAEnvPathInit");
    if (const char *szErr = dlerror()) {
        VEMO_LOG("Failed to dlsym: %s\n", szErr);
        return Forget(handle);
    }
    if (!sym) {
        VEMO_LOG("null function pointer.\n");
        return Forget(handle);
    }
    if (reinterpret_cast<HA_ENV_PATH_INIT_FN>(sym)() == -1) {
        VEMO_LOG("Failed to HAEnvPathInit.\n");
        return Forget(handle);
    }
    vemo::gHADLHandle = handle;
    vemo::gHADLHandleRef = 1;
    return 0;
}

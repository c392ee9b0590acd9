// nfs_dl_open_func: loads the exports parser library.
#include <dlfcn.h>

#include "private/vemo_log.h"
#include "vemo_nfs.h"
#include "network/vemo_nfsexports.h"

namespace vemo {

// Loads the exports parser library on first use and hands its three entry points to the caller.
// The handle sits in one global without a use count, so a single nfs_dl_close_func unloads it for
// every holder, and the pointers must not be called after that.
void *g_exportentLib = nullptr;

}  // namespace vemo

extern "C" int nfs_dl_open_func(SETEXPORTENT_FN *pSet, GETEXPORTENT_FN *pGet, ENDEXPORTENT_FN *pEnd)
{
    if (!pSet || !pGet || !pEnd) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!vemo::g_exportentLib) {
        vemo::g_exportentLib = dlopen(EXPORTENT_LIB_PATH, RTLD_LAZY);
        if (!vemo::g_exportentLib) {
            VEMO_LOG("dlopen failed. error = (%s)\n", dlerror());
            return -1;
        }
    }
    const char *names[3] = {"setexportent", "getexportent", "endexportent"};
    void *found[3];
    for (int i = 0; i < 3; i++) {
        // Clears an error left by an earlier call, so that the dlerror after dlsym tells of this
        // lookup alone.
        dlerror();
        found[i] = dlsym(vemo::g_exportentLib, names[i]);
        const char *szErr = dlerror();
        if (szErr || !found[i]) {
            VEMO_LOG("dlsym failed. error=(%s)\n", szErr ? szErr : names[i]);
            nfs_dl_close_func();
            return -1;
        }
    }
    *pSet = reinterpret_cast<SETEXPORTENT_FN>(found[0]);
    *pGet = reinterpret_cast<GETEXPORTENT_FN>(found[1]);
    *pEnd = reinterpret_cast<ENDEXPORTENT_FN>(found[2]);
    return 0;
}

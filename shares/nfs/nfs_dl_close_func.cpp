// nfs_dl_close_func: unloads the exports parser library.
#include <dlfcn.h>

#include "vemo_nfs.h"
#include "network/vemo_nfsexports.h"

extern "C" void nfs_dl_close_func(void)
{
    if (vemo::g_exportentLib) {
        dlclose(vemo::g_exportentLib);
        vemo::g_exportentLib = nullptr;
    }
}

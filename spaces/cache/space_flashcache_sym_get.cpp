// space_flashcache_sym_get: a symbol of the flash-cache library, opening
// the library on the first call of an operation.
#include <dlfcn.h>

#include "private/vemo_guarded.h"
#include "vemo_flashcache.h"

extern "C" void *space_flashcache_sym_get(void **ppHandle, const char *szLibPath, const char *szSymbol)
try {
    if (!VEMO_ARG_OK(NULL != ppHandle, 0) || !VEMO_ARG_OK(NULL != szSymbol, 0)) return nullptr;
    if (!*ppHandle && !VEMO_ARG_OK(NULL != szLibPath, 0)) return nullptr;
    void *handle = *ppHandle;
    const bool opened = !handle;
    if (opened) {
        // The library keeps state of its own: it stays in the process.
        handle = dlopen(szLibPath, RTLD_LAZY | RTLD_NODELETE);
        if (!handle) {
            VEMO_LOG("Failed to dlopen [%s], errno=%m.", szLibPath);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return nullptr;
        }
    }
    dlerror();
    void *sym = dlsym(handle, szSymbol);
    const char *err = dlerror();
    if (err) {
        VEMO_LOG("Failed to dlsym, errno=%s.", err);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        // A handle opened for this call only is not kept.
        if (opened) dlclose(handle);
        return sym;
    }
    *ppHandle = handle;
    return sym;
}
VEMO_GUARD_END(nullptr)

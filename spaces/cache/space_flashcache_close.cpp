// space_flashcache_close: gives back a handle of the flash-cache library.
#include <dlfcn.h>

#include "vemo_flashcache.h"

extern "C" void space_flashcache_close(void *pHandle)
{
    if (pHandle) dlclose(pHandle);
}

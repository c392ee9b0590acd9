// space_pool_meta_close: closes an open pool meta area.
#include <unistd.h>

#include "vemo_pool_meta.h"

extern "C" void space_pool_meta_close(POOL_META_HANDLE *pHandle)
{
    if (!pHandle || pHandle->fd < 0) return;
    close(pHandle->fd);
    pHandle->fd = -1;
}

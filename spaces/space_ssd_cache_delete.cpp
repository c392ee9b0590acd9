// space_ssd_cache_delete: not built yet; no SSD cache space is removed.
#include "private/vemo_log.h"
#include "vemo_space_delete.h"

extern "C" int space_ssd_cache_delete(const char *szPath)
{
    (void)szPath;
    VEMO_LOG("space_ssd_cache_delete is not built yet");
    return -1;
}

// space_info_alloc: a zeroed space record.
#include <stdlib.h>
#include <syslog.h>

#include "private/vemo_log.h"
#include "vemo_space.h"

// Hands out one record with its pointers null, or null after logging; release it with
// space_info_free.
extern "C" SPACE_INFO *space_info_alloc(void)
{
    auto *space = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
    if (!space) VEMO_LOG_PRI(LOG_DEBUG, "Failed to alloc space, errno = %m");
    return space;
}

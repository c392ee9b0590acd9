// space_meta_alloc: a zeroed space meta record.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_space.h"

extern "C" SPACE_META *space_meta_alloc(void)
{
    auto *meta = static_cast<SPACE_META *>(calloc(1, sizeof(SPACE_META)));
    if (!meta) VEMO_LOG("failed to alloc space meta, errno=%m");
    return meta;
}

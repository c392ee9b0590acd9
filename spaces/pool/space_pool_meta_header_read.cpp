// space_pool_meta_header_read: the header of a pool meta area.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_pool_meta.h"
#include "vemo_space_field.h"

extern "C" int space_pool_meta_header_read(int fd, POOL_META_HEADER *pHeader)
{
    if (!VEMO_ARG_OK(fd >= 0 && NULL != pHeader, fd)) return -1;
    using vemo::spaces::space_int_read;
    if (vemo::spaces::space_int_string_read(fd, pHeader->szMagic, sizeof pHeader->szMagic, VEMO_HERE) != 0) {
        VEMO_LOG("failed to read magic");
        return -1;
    }
    pHeader->szMagic[sizeof pHeader->szMagic - 1] = '\0';
    // Plain big-endian: the host-order rule of old super blocks is not
    // used here (any version from 2 on reads big-endian).
    int32_t version = 0, count = 0;
    if (space_int_read(fd, 2, &version, VEMO_HERE) != 0) {
        VEMO_LOG("failed to read version");
        return -1;
    }
    if (space_int_read(fd, 2, &count, VEMO_HERE) != 0) {
        VEMO_LOG("failed to read counts");
        return -1;
    }
    pHeader->version = static_cast<uint32_t>(version);
    pHeader->count = static_cast<uint32_t>(count);
    return 0;
}

// space_pool_meta_header_set: writes the header of a pool meta area.
#include "private/vemo_log.h"
#include "vemo_pool_meta.h"
#include "vemo_space_field.h"

// Writes magic, version and count one after the other, in the order space_pool_meta_header_read
// takes them. It does not seek, so callers must first move the descriptor to offset 0. A failure
// partway leaves the fields before it already written.
extern "C" int space_pool_meta_header_set(POOL_META_HANDLE *pHandle)
{
    if (!VEMO_ARG_OK(NULL != pHandle && pHandle->fd >= 0, 0)) return -1;
    const POOL_META_HEADER &h = pHandle->header;
    if (vemo::spaces::space_text_field_write(pHandle->fd, h.szMagic, sizeof h.szMagic, VEMO_HERE) != 0) {
        VEMO_LOG("failed to write magic (%s)", h.szMagic);
        return -1;
    }
    if (vemo::spaces::space_int_write(pHandle->fd, static_cast<int32_t>(h.version), VEMO_HERE) != 0) {
        VEMO_LOG("failed to write version (%u)", h.version);
        return -1;
    }
    if (vemo::spaces::space_int_write(pHandle->fd, static_cast<int32_t>(h.count), VEMO_HERE) != 0) {
        VEMO_LOG("failed to write counts (%u)", h.count);
        return -1;
    }
    return 0;
}

// Helpers of the space records: appending to a RAID list in order, and
// copying a text into a fixed field.
#ifndef VEMO_SPACE_LISTS_H
#define VEMO_SPACE_LISTS_H

#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

namespace vemo::space {

// Appends an array at the tail of a RAID list (the head counts one holder).
// 0, or -1 when out of memory.
inline int RaidListAppend(RAID_LIST **list, RAID_INFO *info)
{
    auto *node = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    if (!node) {
        VLIBCErrorStateSet(VLIBERR_OUT_OF_MEMORY, __FILE_NAME__, __LINE__);
        return -1;
    }
    node->pInfo = info;
    RAID_LIST **tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    if ((*list)->holders < 1) (*list)->holders = 1;
    return 0;
}

// Copies `text` into `field` of `size` bytes, cut to fit, always ended.
inline void CopyText(char *field, size_t size, const char *text)
{
    if (size == 0) return;
    size_t len = 0;
    for (; text && len + 1 < size && text[len]; ++len) field[len] = text[len];
    field[len] = '\0';
}

template <size_t N>
inline void CopyText(char (&field)[N], const char *text)
{
    CopyText(field, N, text);
}

}  // namespace vemo::space

#endif

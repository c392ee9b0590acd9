// VEMOEASUpdateEntry: moves an entry to the last slot and reads the data
// area around its value (to drop it, or to rewrite it at the end).
#include <stdlib.h>
#include <string.h>

#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

namespace {

// Takes one value out of its place in the data area and leaves the handle and the caller's buffer
// agreeing on the new order. Nothing is written to the file here; the caller has to write the
// header and the buffer afterwards. A short read counts as a failure, as the ranges come from the
// handle's own offsets.
bool ReadAt(int fd, unsigned char *to, uint32_t cb, uint64_t from)
{
    if (cb == 0) return true;
    if (vemo::PreadFull(fd, to, cb, static_cast<off_t>(from)) != static_cast<ssize_t>(cb)) {
        VEMO_SET_ERR(VLIBERR_READ);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int VEMOEASUpdateEntry(EAS_HANDLE *pHandle, int idx, void *pBuf, uint32_t cbBuf, int blRemove)
{
    if (!pHandle || pHandle->fd < 0 || idx < 0 || idx >= pHandle->nAttrs || !pBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    EAS_ENTRY *entries = pHandle->entries;
    // A copy, because the memmove below overwrites this slot.
    const EAS_ENTRY moved = entries[idx];
    uint32_t need = blRemove ? pHandle->dataLength - moved.length : pHandle->dataLength;
    if (cbBuf < need) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    auto *buf = static_cast<unsigned char *>(pBuf);
    // The data area without the value: before it, then after it.
    uint32_t before = moved.offset - pHandle->dataStart;
    // With data at 200 and values of 10, 20 and 5 bytes, taking out the second gives before = 10
    // and after = 235 - 230 = 5.
    uint32_t after = pHandle->dataStart + pHandle->dataLength - (moved.offset + moved.length);
    if (!ReadAt(pHandle->fd, buf, before, pHandle->dataStart) ||
        !ReadAt(pHandle->fd, buf + before, after, static_cast<uint64_t>(moved.offset) + moved.length))
        return -1;
    int last = pHandle->nAttrs - 1;
    if (idx != last) {
        memmove(entries + idx, entries + idx + 1, static_cast<size_t>(last - idx) * sizeof(EAS_ENTRY));
        // The values behind the moved one close its gap; those before it keep their offsets.
        for (int i = idx; i < last; ++i) entries[i].offset -= moved.length;
        entries[last] = moved;
    }
    if (blRemove) {
        uint32_t cbEntry = vemo::eas::EntryLength(moved.nameLen);
        // The table gets shorter by one entry, so all remaining values also shift by the entry's
        // size.
        for (int i = 0; i < last; ++i) entries[i].offset -= cbEntry;
        pHandle->dataStart -= cbEntry;
        pHandle->dataLength -= moved.length;
        pHandle->nAttrs = static_cast<uint16_t>(last);
        // The entry to drop is in the last slot by now, and this slot owned the name; clearing it
        // keeps FreeEntries from freeing it twice.
        free(entries[last].szName);
        memset(&entries[last], 0, sizeof(EAS_ENTRY));
        return 0;
    }
    // The value goes behind the others: in the example above, 20 bytes at buffer position 35 - 20
    // = 15, and its offset becomes 215.
    if (moved.length > 0 && !ReadAt(pHandle->fd, buf + pHandle->dataLength - moved.length, moved.length, moved.offset))
        return -1;
    if (idx != last)
        entries[last].offset = last > 0 ? entries[last - 1].offset + entries[last - 1].length : pHandle->dataStart;
    return 0;
}

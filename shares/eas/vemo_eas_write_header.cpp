// VEMOEASWriteHeader: writes a stream's header and entry table.
#include <string.h>
#include <unistd.h>

#include <utility>

#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

using vemo::eas::Store16;
using vemo::eas::Store32;

// Writes the handle's header and then its entry table from the start of the file, recomputing the
// fields that depend on the data size. The values and the fork are not written here, so the caller
// has to move the fork out of the way before and write the data area itself. The handle is changed
// as well: its descriptors are put in order and get their new offset and length.
extern "C" int VEMOEASWriteHeader(EAS_HANDLE *pHandle)
{
    if (!pHandle || pHandle->fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int fi = VEMOEASGetFinderInfoIndex(pHandle);
    if (fi < 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    // The lines below need FinderInfo at index 0 and the fork at index 1.
    if (fi == 1) std::swap(pHandle->desc[0], pHandle->desc[1]);
    uint32_t total = pHandle->dataStart + pHandle->dataLength;
    pHandle->totalSize = total;
    pHandle->desc[1].offset = total;
    // The FinderInfo entry spans the attributes too. With its offset at 50, data at 200 and 35
    // bytes of data, the fork starts at 235 and this length is 185, which tells ReadHeader that an
    // ATTR header follows.
    pHandle->desc[0].length = total - pHandle->desc[0].offset;

    unsigned char b[EAS_HEADER_SIZE] = {};
    Store32(b, pHandle->magic);
    Store32(b + 4, pHandle->version);
    memcpy(b + 8, pHandle->filler, sizeof pHandle->filler);
    Store16(b + 24, pHandle->nDescriptors);
    for (int i = 0; i < 2; ++i) {
        Store32(b + 26 + 12 * i, pHandle->desc[i].id);
        Store32(b + 30 + 12 * i, pHandle->desc[i].offset);
        Store32(b + 34 + 12 * i, pHandle->desc[i].length);
    }
    memcpy(b + 50, pHandle->finderInfo, sizeof pHandle->finderInfo);
    memcpy(b + 82, pHandle->pad, sizeof pHandle->pad);
    Store32(b + 84, pHandle->attrMagic);
    Store32(b + 88, pHandle->debugTag);
    Store32(b + 92, pHandle->totalSize);
    Store32(b + 96, pHandle->dataStart);
    Store32(b + 100, pHandle->dataLength);
    memcpy(b + 104, pHandle->reserved, sizeof pHandle->reserved);
    Store16(b + 116, pHandle->flags);
    Store16(b + 118, pHandle->nAttrs);
    // WriteFull goes on from the file position, so the entry blocks land right behind the header.
    if (lseek(pHandle->fd, 0, SEEK_SET) != 0 || !vemo::WriteFull(pHandle->fd, b, sizeof b)) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }

    // The entries, packed into blocks of 1 KiB.
    unsigned char block[vemo::eas::kEntryBlock];
    size_t used = 0;
    memset(block, 0, sizeof block);
    for (int i = 0; i < pHandle->nAttrs; ++i) {
        const EAS_ENTRY &e = pHandle->entries[i];
        uint32_t cbEntry = vemo::eas::EntryLength(e.nameLen);
        // An entry is not split between blocks: with 1000 bytes used, one of 40 would need 1040,
        // so the 1000 are written and it opens the next block. As just the used bytes go out, the
        // table has no gap.
        if (used + cbEntry > sizeof block) {
            if (!vemo::WriteFull(pHandle->fd, block, used)) {
                VEMO_SET_ERR(VLIBERR_WRITE);
                return -1;
            }
            used = 0;
            // Bytes that an entry leaves unfilled are written as zeros, not as remains of the
            // previous block.
            memset(block, 0, sizeof block);
        }
        unsigned char *p = block + used;
        Store32(p, e.offset);
        Store32(p + 4, e.length);
        Store16(p + 8, e.flags);
        p[10] = e.nameLen;
        // nameLen counts the NUL, so the terminator that ReadEntries checks for is written too.
        memcpy(p + vemo::eas::kEntryFixed, e.szName, e.nameLen);
        used += cbEntry;
    }
    if (used && !vemo::WriteFull(pHandle->fd, block, used)) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    return 0;
}

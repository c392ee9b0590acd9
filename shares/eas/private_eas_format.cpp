// Reading and checking the header and entry table of attribute streams.
#include "vemo_eas_format.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "private/vemo_io.h"
#include "private/vemo_log.h"

namespace vemo::eas {

namespace {

// Turns the bytes of an attribute stream into an EAS_HANDLE and refuses a layout that the writing
// code could not carry on from. ReadHeader has to succeed before ReadEntries, which sizes its
// table from the checked data start and takes the entry count from the handle. A failed check goes
// through one helper that logs the reason and sets the read error. ReadEntries can leave a partly
// filled entry array behind, which the caller gives back with FreeEntries.
int Bad(const char *what)
{
    VEMO_LOG("not an attribute stream: %s", what);
    VEMO_SET_ERR(VLIBERR_READ);
    return -1;
}

}  // namespace

// Relies on ReadHeader or InitNew having left one FinderInfo and one resource descriptor, so
// whichever is not FinderInfo is the fork.
int ForkIndex(const EAS_HANDLE *h) { return h->desc[0].id == EAS_ENTRY_ID_FINDERINFO ? 1 : 0; }

// Fills the handle in memory and leaves the file alone. Fields not set here keep the zeros of the
// caller's calloc.
void InitNew(EAS_HANDLE *h)
{
    h->magic = EAS_MAGIC;
    h->version = EAS_VERSION;
    memcpy(h->filler, "Mac OS X        ", sizeof h->filler);
    h->nDescriptors = 2;
    h->desc[0] = {EAS_ENTRY_ID_FINDERINFO, EAS_FINDERINFO_OFFSET, EAS_FINDERINFO_SIZE};
    h->desc[1] = {EAS_ENTRY_ID_RESOURCE, EAS_FINDERINFO_OFFSET + EAS_FINDERINFO_SIZE, 0};
    h->attrMagic = EAS_ATTR_MAGIC;
    h->dataStart = EAS_HEADER_SIZE;
    h->dataLength = 0;
    h->nAttrs = 0;
}

// Reads in two steps, as a stream without attributes may end before the ATTR header: the first 82
// bytes always, the rest when the FinderInfo length says that more follows.
int ReadHeader(EAS_HANDLE *h, uint64_t fileSize)
{
    unsigned char b[EAS_HEADER_SIZE];
    if (PreadFull(h->fd, b, 82, 0) != 82) return Bad("short header");
    h->magic = Load32(b);
    h->version = Load32(b + 4);
    memcpy(h->filler, b + 8, sizeof h->filler);
    h->nDescriptors = Load16(b + 24);
    for (int i = 0; i < 2; ++i) {
        // Two descriptors of 12 bytes each, at 26 and 38, end at 50 where the FinderInfo starts.
        const unsigned char *d = b + 26 + 12 * i;
        h->desc[i] = {Load32(d), Load32(d + 4), Load32(d + 8)};
    }
    memcpy(h->finderInfo, b + 50, sizeof h->finderInfo);
    if (h->magic != EAS_MAGIC || h->version != EAS_VERSION) return Bad("magic or version");
    if (h->nDescriptors != 2) return Bad("descriptor count");
    // Both descriptor orders are accepted; with fi being 0 or 1, 1 - fi is the other one.
    int fi = VEMOEASGetFinderInfoIndex(h);
    if (fi < 0 || h->desc[1 - fi].id != EAS_ENTRY_ID_RESOURCE) return Bad("descriptor ids");
    // The header write puts the FinderInfo block at 50: a file that holds it
    // elsewhere would be rewritten inconsistent.
    if (h->desc[fi].offset != EAS_FINDERINFO_OFFSET) return Bad("FinderInfo offset");
    const EAS_DESCRIPTOR &fork = h->desc[1 - fi];
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (static_cast<uint64_t>(fork.offset) + fork.length > fileSize) return Bad("fork outside the file");
    // A FinderInfo of just its own size has no ATTR header behind it, so the handle describes an
    // empty table that a later write can extend.
    if (h->desc[fi].length == EAS_FINDERINFO_SIZE) {
        h->attrMagic = EAS_ATTR_MAGIC;
        h->dataStart = EAS_HEADER_SIZE;
        h->dataLength = 0;
        h->nAttrs = 0;
        return 0;
    }
    if (h->desc[fi].length < EAS_FINDERINFO_SIZE) return Bad("FinderInfo length");
    if (PreadFull(h->fd, b + 82, EAS_HEADER_SIZE - 82, 82) != EAS_HEADER_SIZE - 82) return Bad("short ATTR header");
    memcpy(h->pad, b + 82, sizeof h->pad);
    h->attrMagic = Load32(b + 84);
    h->debugTag = Load32(b + 88);
    h->totalSize = Load32(b + 92);
    h->dataStart = Load32(b + 96);
    h->dataLength = Load32(b + 100);
    memcpy(h->reserved, b + 104, sizeof h->reserved);
    h->flags = Load16(b + 116);
    h->nAttrs = Load16(b + 118);
    if (h->attrMagic != EAS_ATTR_MAGIC) return Bad("ATTR magic");
    // Keeps the unsigned subtraction of the header size, below and in ReadEntries, from wrapping.
    if (h->dataStart < EAS_HEADER_SIZE) return Bad("data start");
    if (static_cast<uint64_t>(h->dataStart) + h->dataLength > fileSize) return Bad("data area outside the file");
    // Each entry takes at least 12 bytes of the table.
    if (static_cast<uint64_t>(h->nAttrs) * EntryLength(1) > h->dataStart - EAS_HEADER_SIZE)
        return Bad("attribute count");
    return 0;
}

// Walks the table once and demands that entries and values leave no gap; VEMOEASUpdateEntry
// computes its offsets on that basis.
int ReadEntries(EAS_HANDLE *h)
{
    uint32_t cbTable = h->dataStart - EAS_HEADER_SIZE;  // checked against the file size
    std::vector<unsigned char> table(cbTable);
    if (cbTable && PreadFull(h->fd, table.data(), cbTable, EAS_HEADER_SIZE) != static_cast<ssize_t>(cbTable))
        return Bad("short entry table");
    if (VEMOEASAllocEntry(h, h->nAttrs ? h->nAttrs : 5) != 0) return -1;
    uint32_t pos = 0;
    uint64_t valueEnd = h->dataStart;
    int count = h->nAttrs;
    // Counted up again entry by entry, so that it covers just the slots that are filled when a
    // later entry fails.
    h->nAttrs = 0;
    for (int i = 0; i < count; ++i) {
        // pos never passes cbTable, because a whole entry is checked before pos moves on, so the
        // difference cannot wrap.
        if (cbTable - pos < kEntryFixed) return Bad("entry outside the table");
        const unsigned char *e = table.data() + pos;
        uint32_t nameLen = e[10];
        uint32_t cbEntry = EntryLength(nameLen);
        // The stored length includes the terminating NUL: "abc" has nameLen 4, and its last byte
        // must be zero.
        if (nameLen == 0 || cbTable - pos < cbEntry || e[kEntryFixed + nameLen - 1] != '\0') return Bad("entry name");
        EAS_ENTRY &slot = h->entries[i];
        slot.offset = Load32(e);
        slot.length = Load32(e + 4);
        slot.flags = Load16(e + 8);
        slot.nameLen = static_cast<uint8_t>(nameLen);
        // Values lie in entry order, one behind the other, inside the data area.
        if (slot.offset != valueEnd || valueEnd + slot.length > static_cast<uint64_t>(h->dataStart) + h->dataLength)
            return Bad("value outside the data area");
        valueEnd += slot.length;
        slot.szName = static_cast<char *>(calloc(nameLen + 1, 1));
        if (!slot.szName) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        memcpy(slot.szName, e + kEntryFixed, nameLen);
        h->nAttrs = static_cast<uint16_t>(i + 1);
        pos += cbEntry;
    }
    // The table has to end exactly where the data begins.
    if (pos != cbTable) return Bad("data start");
    if (valueEnd != static_cast<uint64_t>(h->dataStart) + h->dataLength) return Bad("data length");
    return 0;
}

// Goes over nAlloc rather than nAttrs: unused slots hold a null name, which free ignores, and a
// slot beyond the count is still covered. The reset fields make a second call harmless.
void FreeEntries(EAS_HANDLE *h)
{
    if (h->entries)
        for (int i = 0; i < h->nAlloc; ++i) free(h->entries[i].szName);
    free(h->entries);
    h->entries = nullptr;
    h->nAlloc = 0;
    h->nAttrs = 0;
}

}  // namespace vemo::eas

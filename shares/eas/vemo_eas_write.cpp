// VEMOEASWrite: adds or rewrites one attribute of a stream.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

namespace {

// What a write may change in the handle, kept to put back after a failure.
struct Saved {
    // Copies the used entries by value, since the array itself may be moved by VEMOEASAllocEntry.
    // The name pointers are copied, not the strings.
    explicit Saved(const EAS_HANDLE *h)
        : desc0(h->desc[0]),
          desc1(h->desc[1]),
          totalSize(h->totalSize),
          dataStart(h->dataStart),
          dataLength(h->dataLength),
          nAttrs(h->nAttrs),
          entries(h->entries, h->entries + h->nAttrs)
    {
    }
    // Puts back the handle, not the contents of the file. nAlloc is left alone, because a grown
    // array stays in use.
    void Restore(EAS_HANDLE *h) const
    {
        // A name added by the failed write is freed; the others are shared.
        for (int i = 0; i < h->nAttrs; ++i) {
            bool kept = false;
            // Compares pointers, not text: with two saved entries and a third added, the third
            // name matches neither and is freed.
            for (const EAS_ENTRY &e : entries) kept = kept || e.szName == h->entries[i].szName;
            if (!kept) free(h->entries[i].szName);
        }
        // Clears the slots beyond the saved ones too, so that no freed name stays behind for
        // FreeEntries.
        for (int i = 0; i < h->nAlloc; ++i) h->entries[i] = EAS_ENTRY{};
        for (size_t i = 0; i < entries.size(); ++i) h->entries[i] = entries[i];
        h->desc[0] = desc0;
        h->desc[1] = desc1;
        h->totalSize = totalSize;
        h->dataStart = dataStart;
        h->dataLength = dataLength;
        h->nAttrs = nAttrs;
    }
    EAS_DESCRIPTOR desc0, desc1;
    uint32_t totalSize, dataStart, dataLength;
    uint16_t nAttrs;
    std::vector<EAS_ENTRY> entries;
};

int Fail(int code)
{
    if (code) VEMO_SET_ERR(code);
    return -1;
}

// The new attribute at the end: the whole data area, zeros, then the bytes.
int AddEntry(EAS_HANDLE *h, const char *szName, const void *pValue, uint32_t cbValue, uint32_t position,
             std::vector<unsigned char> *data)
{
    // Done before any entry is touched, as the array may move.
    if (h->nAttrs >= h->nAlloc && VEMOEASAllocEntry(h, 5) != 0) return -1;
    size_t cbName = strlen(szName) + 1;
    uint32_t cbEntry = vemo::eas::EntryLength(static_cast<uint32_t>(cbName));
    // A value written at a position beyond 0 is preceded by zeros, which this fill provides.
    data->assign(static_cast<size_t>(h->dataLength) + position + cbValue + 1, 0);
    if (h->nAttrs > 0 && h->dataLength > 0 &&
        vemo::PreadFull(h->fd, data->data(), h->dataLength, h->dataStart) != static_cast<ssize_t>(h->dataLength))
        return Fail(VLIBERR_READ);
    if (cbValue) memcpy(data->data() + h->dataLength + position, pValue, cbValue);
    EAS_ENTRY e = {};
    // The leading gap belongs to the value: 3 bytes at position 4 make a length of 7.
    e.length = position + cbValue;
    e.nameLen = static_cast<uint8_t>(cbName);
    e.szName = static_cast<char *>(calloc(cbName + 1, 1));
    if (!e.szName) return Fail(VLIBERR_OUT_OF_MEMORY);
    memcpy(e.szName, szName, cbName);
    // The new entry enlarges the table, so all data moves back by cbEntry. With data at 200, 35
    // bytes long, and an entry of 16, the data start becomes 216 and the new value lies at 251.
    e.offset = h->nAttrs == 0 ? EAS_HEADER_SIZE + cbEntry : h->dataStart + h->dataLength + cbEntry;
    for (int i = 0; i < h->nAttrs; ++i) h->entries[i].offset += cbEntry;
    h->entries[h->nAttrs] = e;
    h->nAttrs++;
    h->dataStart += cbEntry;
    h->dataLength += position + cbValue;
    return 0;
}

// The attribute at `idx`, moved to the end and grown as needed.
int RewriteEntry(EAS_HANDLE *h, int idx, const void *pValue, uint32_t cbValue, uint32_t position,
                 std::vector<unsigned char> *data)
{
    // The extra byte keeps the buffer pointer non-null for an empty data area, as
    // VEMOEASUpdateEntry rejects null.
    data->assign(static_cast<size_t>(h->dataLength) + 1, 0);
    if (VEMOEASUpdateEntry(h, idx, data->data(), h->dataLength, 0) != 0) return -1;
    EAS_ENTRY &e = h->entries[h->nAttrs - 1];
    uint64_t end = static_cast<uint64_t>(position) + cbValue;
    // A write inside the value never shortens it. For a length of 10, 3 bytes at position 2 leave
    // it at 10, while 5 bytes at position 8 end at 13 and grow it by 3.
    if (end > e.length) {
        uint32_t grow = static_cast<uint32_t>(end - e.length);
        // The value is last in the buffer, so growing it is a plain append and no other offset
        // changes.
        data->resize(data->size() + grow, 0);
        e.length += grow;
        h->dataLength += grow;
    }
    if (cbValue) memcpy(data->data() + (e.offset - h->dataStart) + position, pValue, cbValue);
    return 0;
}

// Settles the flags first, then changes the handle, then the file; from the snapshot on, a failed
// step leads to Restore.
int Write(EAS_HANDLE *h, const char *szName, const void *pValue, uint32_t cbValue, uint32_t position, int flags)
{
    int idx = VEMOEASSearch(h, szName);
    // Not finding the name is a normal result here; any other error ends the write.
    if (idx < 0 && VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) return -1;
    if (idx < 0 && (flags & EAS_WRITE_MUST_EXIST)) {
        errno = ENOENT;
        return -1;
    }
    // For a name that exists, an empty write without the overwrite flag succeeds and changes
    // nothing.
    if (idx >= 0 && !(flags & EAS_WRITE_OVERWRITE)) {
        if (cbValue == 0) return 0;
        errno = EEXIST;
        return -1;
    }
    // Everything must stay addressable by the 32-bit fields of the file.
    uint64_t grown = static_cast<uint64_t>(h->dataStart) + h->dataLength + EAS_HEADER_SIZE + position + cbValue;
    if (grown > INT32_MAX) return Fail(VLIBERR_BAD_PARAMETER);

    int fork = vemo::eas::ForkIndex(h);
    // The fork is where its descriptor says.
    uint32_t oldFork = h->desc[fork].offset, cbFork = h->desc[fork].length;
    Saved saved(h);
    std::vector<unsigned char> data;
    int rc;
    // Caught here and not further out, where the exception would skip Restore.
    try {
        rc = idx < 0 ? AddEntry(h, szName, pValue, cbValue, position, &data)
                     : RewriteEntry(h, idx, pValue, cbValue, position, &data);
    } catch (const std::bad_alloc &) {
        rc = Fail(VLIBERR_OUT_OF_MEMORY);
    }
    // The fork moves first, since the longer table and data would overwrite its start. From data
    // end 235, an entry of 16 and a value of 9 bytes send it to 260.
    if (rc == 0 && VEMOEASMoveRFork(h, h->dataStart + h->dataLength, oldFork, cbFork) != 0) rc = -1;
    if (rc == 0 && VEMOEASWriteHeader(h) != 0) rc = -1;
    if (rc == 0 && h->dataLength && !vemo::PwriteFull(h->fd, data.data(), h->dataLength, h->dataStart))
        rc = Fail(VLIBERR_WRITE);
    if (rc == 0 && VEMOEASFlush(h) != 0) rc = -1;
    if (rc != 0) {
        saved.Restore(h);
        return -1;
    }
    return static_cast<int>(cbValue);
}

}  // namespace

extern "C" int VEMOEASWrite(EAS_HANDLE *pHandle, const char *szName, const void *pValue, uint32_t cbValue,
                            uint32_t position, int flags)
try {
    // The size limit lets the byte count be returned as an int, and the name limit bounds what
    // AddEntry stores in a one-byte length.
    if (!pHandle || !szName || pHandle->fd < 0 || (cbValue > 0 && !pValue) || cbValue > INT32_MAX ||
        strlen(szName) > EAS_NAME_MAX) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (pHandle->lock != EAS_LOCK_WRITE) {
        VEMO_SET_ERR(VLIBERR_PERMISSION);
        return -1;
    }
    return Write(pHandle, szName, pValue, cbValue, position, flags);
}
VEMO_GUARD_END(-1)

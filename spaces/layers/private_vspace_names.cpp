// The names of the box's layer kinds, bottom up, and the helpers the layer
// operations share that read a row for its name alone.
#include <string.h>

#include "vemo_vspace_table.h"

namespace vemo::vspace {

namespace {

// The kinds of Rows() in its order, without their slots.
const VSPACE_LAYER_IMPL kBoxNames[] = {
    {VSPACE_LAYER_HA, "HA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {VSPACE_LAYER_SNAPSHOT_ORG, "SNAPSHOT_ORG", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {VSPACE_LAYER_FCACHE, "FCACHE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
};

// Points at the rows in use and does not own them.
const VSPACE_LAYER_IMPL *g_names = kBoxNames;

}  // namespace

const VSPACE_LAYER_IMPL *Names() { return g_names; }

// Counts up to the end row without including it, which gives 3 for the box's own kinds.
int NameCount()
{
    int n = 0;
    while (g_names[n].type != 0) n++;
    return n;
}

const VSPACE_LAYER_IMPL *NameOf(int type)
{
    // Type 0 marks the end row and is not a kind, so it has no name.
    if (type == 0) return nullptr;
    for (const VSPACE_LAYER_IMPL *row = g_names; row->type != 0; row++) {
        // With two rows of one type, the first is found.
        if (row->type == type) return row;
    }
    return nullptr;
}

// Only the pointer is kept, so the given rows have to outlive their use.
void ReplaceNames(const VSPACE_LAYER_IMPL *rows) { g_names = rows ? rows : kBoxNames; }

// A NULL hash or name reads like a missing item, so callers need no check of their own.
const char *Item(const SzHash *pHash, const char *szName)
{
    return pHash && szName ? VLIBCSzHashGetValue(pHash, szName) : nullptr;
}

bool HasLayerItem(const SzHash *pHash, const char *szName)
{
    const char *v = Item(pHash, szName);
    return v && *v;
}

bool CopyOut(const std::string &text, char *szBuf, size_t cbBuf)
{
    // The comparison leaves room for the terminating NUL: a text of 15 characters needs 16 bytes.
    if (!szBuf || text.size() >= cbBuf) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    memcpy(szBuf, text.c_str(), text.size() + 1);
    return true;
}

int RecordLayerDevice(SzHash **ppHash, const SPACE_INFO *pSpace, const VSPACE_LAYER_IMPL &row, char *device,
                      char *szDevice, size_t cbDevice)
{
    // This writes into the caller's buffer, which therefore has to be VSPACE_DEVICE_SIZE bytes
    // long.
    device[VSPACE_DEVICE_SIZE - 1] = '\0';
    // The items are set one after another, and those already set stay in the hash when a later one
    // fails.
    if (VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_SPACE, pSpace->szPath) < 0 ||
        VLIBCSzHashSetValue(ppHash, row.szName, device) < 0)
        return -1;
    return CopyOut(device, szDevice, cbDevice) ? 0 : -1;
}

int DropLayerDevice(SzHash *pHash, const VSPACE_LAYER_IMPL &row, const char *szUnder, char *szDevice, size_t cbDevice)
{
    // The key is the layer's name, the same one RecordLayerDevice stores the device under.
    VLIBCSzHashRemoveKey(pHash, row.szName);
    // szUnder must not be NULL, because it is turned into a std::string for the copy.
    return CopyOut(szUnder, szDevice, cbDevice) ? 0 : -1;
}

}  // namespace vemo::vspace

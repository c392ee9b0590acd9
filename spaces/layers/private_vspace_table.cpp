// The layer table of the box: one row per layer kind, bottom up.
#include <string.h>

#include "vemo_flashcache_lib.h"
#include "vemo_vspace_ha.h"
#include "vemo_vspace_snapshot_origin.h"
#include "vemo_vspace_table.h"

namespace vemo::vspace {

namespace {

// Binds each layer kind to its driver functions and gives the generic layer code lookups over
// these rows. Callers reach a driver by finding the row of a type and calling its slots. Slots are
// filled by position, so a nullptr has to hold the place of an operation a kind lacks: FCACHE has
// no resize, and only FCACHE has a change slot. The order is bottom up and has to match that of
// the name table.
const VSPACE_LAYER_IMPL kBoxRows[] = {
    {VSPACE_LAYER_HA, "HA", HA_Create, HA_Delete, HA_Load, HA_UnLoad, nullptr, HA_Resize, HA_IsAlive, HA_Init, HA_CanDo,
     HA_IsSupport, HA_ConfSearch, HA_ConfGet, HA_ConfFree, nullptr},
    {VSPACE_LAYER_SNAPSHOT_ORG, "SNAPSHOT_ORG", SnapshotOrg_Create, SnapshotOrg_Delete, SnapshotOrg_Load,
     SnapshotOrg_UnLoad, nullptr, SnapshotOrg_Resize, SnapshotOrg_IsAlive, SnapshotOrg_Init, SnapshotOrg_CanDo,
     SnapshotOrg_IsSupport, SnapshotOrg_ConfSearch, SnapshotOrg_ConfGet, SnapshotOrg_ConfFree, nullptr},
    {VSPACE_LAYER_FCACHE, "FCACHE", FlashCache_Create, FlashCache_Delete, FlashCache_Load, FlashCache_UnLoad,
     FlashCache_Change, nullptr, FlashCache_IsAlive, FlashCache_Init, FlashCache_CanDo, FlashCache_IsSupport,
     FlashCache_ConfSearch, FlashCache_ConfGet, FlashCache_ConfFree, FlashCache_Extra},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
};

// Starts at the box's own rows; the lookups here read through this pointer, so a replacement takes
// effect at once.
const VSPACE_LAYER_IMPL *g_rows = kBoxRows;

}  // namespace

const VSPACE_LAYER_IMPL *Rows() { return g_rows; }

// The loop relies on the type-0 end row, and a table without one would be read past its end.
int RowCount()
{
    int n = 0;
    while (g_rows[n].type != 0) n++;
    return n;
}

const VSPACE_LAYER_IMPL *RowOf(int type)
{
    // Asking for the end mark is answered with NULL, like an unknown type.
    if (type == 0) return nullptr;
    for (const VSPACE_LAYER_IMPL *row = g_rows; row->type != 0; row++) {
        if (row->type == type) return row;
    }
    return nullptr;
}

// The rows are not copied, so the caller keeps them alive while they are in use.
void ReplaceRows(const VSPACE_LAYER_IMPL *rows) { g_rows = rows ? rows : kBoxRows; }

const char *Item(const SzHash *pHash, const char *szName)
{
    return pHash && szName ? VLIBCSzHashGetValue(pHash, szName) : nullptr;
}

// An item stored with empty text counts the same as a missing one.
bool HasLayerItem(const SzHash *pHash, const char *szName)
{
    const char *v = Item(pHash, szName);
    return v && *v;
}

bool CopyOut(const std::string &text, char *szBuf, size_t cbBuf)
{
    // Refused rather than cut, as a shortened device path would name another device. The buffer
    // stays unwritten.
    if (!szBuf || text.size() >= cbBuf) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    memcpy(szBuf, text.c_str(), text.size() + 1);
    return true;
}

// The caller passes its own position, so the log line and error state point to the driver that was
// misused.
const VSPACE_LAYER_IMPL *DriverRow(bool argsOk, int type, SourcePos where)
{
    if (!argsOk) {
        syslog(LOG_ERR, "%s:%d Bad Parameters", where.file, where.line);
        VLIBCErrorStateSet(VLIBERR_BAD_PARAMETER, where.file, where.line);
        return nullptr;
    }
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    // A missing row sets only the error state; no log line is written here.
    if (!row) VLIBCErrorStateSet(VLIBERR_NO_IMPLEMENTATION, where.file, where.line);
    return row;
}

int RecordLayerDevice(SzHash **ppHash, const SPACE_INFO *pSpace, const VSPACE_LAYER_IMPL &row, char *device,
                      char *szDevice, size_t cbDevice)
{
    // Has to come before the buffer is read as text below, so that neither the hash nor the copy
    // runs past its end.
    device[VSPACE_DEVICE_SIZE - 1] = '\0';
    if (VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_SPACE, pSpace->szPath) < 0 ||
        VLIBCSzHashSetValue(ppHash, row.szName, device) < 0)
        return -1;
    // The hash already holds the device at this point, even when the copy is refused for its size.
    return CopyOut(device, szDevice, cbDevice) ? 0 : -1;
}

int DropLayerDevice(SzHash *pHash, const VSPACE_LAYER_IMPL &row, const char *szUnder, char *szDevice, size_t cbDevice)
{
    // Done before the copy, so the layer is gone from the hash even when -1 is returned.
    VLIBCSzHashRemoveKey(pHash, row.szName);
    return CopyOut(szUnder, szDevice, cbDevice) ? 0 : -1;
}

}  // namespace vemo::vspace

// The layer table of the box: one row per layer kind, bottom up, with the
// slots of its driver.
#include "vemo_flashcache_lib.h"
#include "vemo_vspace_ha.h"
#include "vemo_vspace_snapshot_origin.h"
#include "vemo_vspace_table.h"

namespace vemo::vspace {

namespace {

// Holds the layer rows and finds them by type. Rows, RowCount and RowOf read g_rows, which points
// at this table until ReplaceRows puts another in its place. The walks stop at the row with type
// 0, so a table must end with one. The initialisers go by position: a nullptr keeps the later
// slots in place and marks an operation the layer lacks, such as Resize for FCACHE.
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

const VSPACE_LAYER_IMPL *g_rows = kBoxRows;

}  // namespace

const VSPACE_LAYER_IMPL *Rows() { return g_rows; }

int RowCount()
{
    int n = 0;
    while (g_rows[n].type != 0) n++;
    return n;
}

const VSPACE_LAYER_IMPL *RowOf(int type)
{
    if (type == 0) return nullptr;
    for (const VSPACE_LAYER_IMPL *row = g_rows; row->type != 0; row++) {
        if (row->type == type) return row;
    }
    return nullptr;
}

void ReplaceRows(const VSPACE_LAYER_IMPL *rows)
{
    // Only the pointer is kept, so a replacement table must live as long as it is in use; null
    // brings kBoxRows back.
    g_rows = rows ? rows : kBoxRows;
    ReplaceNames(rows);
}

// Checks a driver's arguments and finds its row in one step. The log line and error state carry
// the position given in where, so they point at the caller instead of this helper.
const VSPACE_LAYER_IMPL *DriverRow(bool argsOk, int type, SourcePos where)
{
    if (!argsOk) {
        syslog(LOG_ERR, "%s:%d Bad Parameters", where.file, where.line);
        VLIBCErrorStateSet(VLIBERR_BAD_PARAMETER, where.file, where.line);
        return nullptr;
    }
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    if (!row) VLIBCErrorStateSet(VLIBERR_NO_IMPLEMENTATION, where.file, where.line);
    return row;
}

}  // namespace vemo::vspace

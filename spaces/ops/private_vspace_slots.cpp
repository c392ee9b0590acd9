// Calling the slots of a layer row; an empty slot is never called.
#include <string.h>

#include "vemo_vspace_table.h"

namespace vemo::vspace {

namespace {

// Wraps the layer slots in plain functions with a defined result for a slot that is null. Most
// arguments travel as untyped words packed by Args, and the meaning of a word depends on the slot,
// so the order used here must match what the driver reads. Missing Load, UnLoad, Delete and Resize
// slots end in Empty, which logs, sets VLIBERR_NO_IMPLEMENTATION and returns -1. The other slots
// answer quietly with a default such as 0 or null.
int Empty(const VSPACE_LAYER_IMPL &row, const char *szSlot)
{
    VEMO_LOG("layer [%s] has no %s operation", row.szName ? row.szName : "", szSlot);
    VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
    return -1;
}

// Drops const so that texts and structures fit the same words; a driver has to cast each word back
// to the type its Call function put in.
VSPACE_LAYER_ARGS Args(const void *a, const void *b, const void *c)
{
    VSPACE_LAYER_ARGS args{};
    args.word[0] = const_cast<void *>(a);
    args.word[1] = const_cast<void *>(b);
    args.word[2] = const_cast<void *>(c);
    return args;
}

}  // namespace

int RowIndex(int type)
{
    // Type 0 marks the end row of the table, so it cannot name a layer.
    if (type == 0) return -1;
    for (int i = 0; Rows()[i].type != 0; i++) {
        if (Rows()[i].type == type) return i;
    }
    return -1;
}

int CallCreate(const VSPACE_LAYER_IMPL &row, const char *szUnder, SPACE_INFO *pSpace, void *pEntry, char *szDevice)
{
    // A missing Create has its own return code and sets no error state, unlike the slots that go
    // through Empty.
    if (!row.Create) return kEmptyCreate;
    const VSPACE_LAYER_ARGS args = Args(szUnder, pSpace, pEntry);
    return row.Create(&args, szDevice);
}

int CallLoad(const VSPACE_LAYER_IMPL &row, const char *szUnder, SPACE_INFO *pSpace, void *pEntry, char *szDevice)
{
    if (!row.Load) return Empty(row, "Load");
    const VSPACE_LAYER_ARGS args = Args(szUnder, pSpace, pEntry);
    return row.Load(&args, szDevice);
}

int CallUnLoad(const VSPACE_LAYER_IMPL &row, const char *szLayerDevice, SPACE_INFO *pSpace)
{
    if (!row.UnLoad) return Empty(row, "UnLoad");
    const VSPACE_LAYER_ARGS args = Args(szLayerDevice, pSpace, nullptr);
    return row.UnLoad(&args);
}

int CallDelete(const VSPACE_LAYER_IMPL &row, const char *szLayerDevice, SPACE_INFO *pSpace, const char *szUnder)
{
    if (!row.Delete) return Empty(row, "Delete");
    // The order differs from CallCreate: the layer's own device comes first and the path below it
    // last.
    const VSPACE_LAYER_ARGS args = Args(szLayerDevice, pSpace, szUnder);
    return row.Delete(&args);
}

int CallResize(const VSPACE_LAYER_IMPL &row, SPACE_INFO *pSpace, const char *szUnder)
{
    if (!row.Resize) return Empty(row, "Resize");
    const VSPACE_LAYER_ARGS args = Args(pSpace, szUnder, nullptr);
    return row.Resize(&args);
}

int CallIsSupport(const VSPACE_LAYER_IMPL &row) { return row.IsSupport ? row.IsSupport() : 0; }

int CallCanDo(const VSPACE_LAYER_IMPL &row, int spaceType, void *pEntry, int action)
{
    if (!row.CanDo) return 0;
    const VSPACE_LAYER_CANDO req{spaceType, pEntry, action, action == VSPACE_ACTION_CREATE ? 1 : 0};
    return row.CanDo(&req);
}

void *CallConfGet(const VSPACE_LAYER_IMPL &row) { return row.ConfGet ? row.ConfGet() : nullptr; }

void *CallConfSearch(const VSPACE_LAYER_IMPL &row, SPACE_INFO *pSpace, void *pConf)
{
    if (!row.ConfSearch) return nullptr;
    const VSPACE_LAYER_ARGS args = Args(pSpace, pConf, nullptr);
    void *entry = nullptr;
    // The entry counts only when the slot returns nonzero; otherwise the caller gets null,
    // whatever was stored.
    return row.ConfSearch(&args, &entry) ? entry : nullptr;
}

void CallConfFree(const VSPACE_LAYER_IMPL &row, void *pConf)
{
    if (row.ConfFree && pConf) row.ConfFree(pConf);
}

}  // namespace vemo::vspace

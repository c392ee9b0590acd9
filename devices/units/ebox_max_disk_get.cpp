// By the chip's model: the bays one chip serves.
#include "vemo_ebox.h"

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_max_disk_get(EBOX_HANDLE *pHandle)
try {
    if (!pHandle) return -1;
    if (StateOf(pHandle) != HostState::kNormal) return -1;
    const Model *pModel = FindModel(FullModel(pHandle).c_str());
    return pModel ? pModel->baysPerChip : -1;
}
VEMO_GUARD_END(-1)

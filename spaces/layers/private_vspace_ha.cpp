// The HA replication layer. Replication goes on while the layer is unloaded
// (the drbd device stays up), so loading it again only asks the HA library
// for the drbd device's name.
#include "vemo_vspace_ha.h"

#include "private/vemo_log.h"
#include "vemo_ha.h"

namespace {

// Translates the generic layer calls into calls of the HA library. The arguments arrive as untyped
// words whose meaning depends on the slot: Create, Load and Delete take the space from word 1,
// while Resize takes it from word 0 and the device beneath from word 1. Create builds the drbd
// device and then asks for its name; Load only asks for the name. The configuration slots are
// stubs.
SPACE_INFO *SpaceOf(const VSPACE_LAYER_ARGS *pArgs, int word)
{
    return pArgs ? static_cast<SPACE_INFO *>(pArgs->word[word]) : nullptr;
}

// The cast is unchecked, so the word index has to match the slot's argument order.
const char *DeviceOf(const VSPACE_LAYER_ARGS *pArgs, int word)
{
    return pArgs ? static_cast<const char *>(pArgs->word[word]) : nullptr;
}

// Create and Load take {device beneath, space, configuration}.
bool BuildArgsOk(const VSPACE_LAYER_ARGS *pArgs, const char *szDevice)
{
    return pArgs && SpaceOf(pArgs, 1) && DeviceOf(pArgs, 0) && szDevice;
}

// szDevice has to hold VSPACE_DEVICE_SIZE bytes, as that size is passed on and the last byte is
// written here.
int DrbdNameGet(SPACE_INFO *pSpace, char *szDevice)
{
    if (ha_drbd_name_get(pSpace->szPath, szDevice, VSPACE_DEVICE_SIZE) < 0) {
        VEMO_LOG("failed to get drbd dev name for %s", pSpace->szPath);
        return -1;
    }
    // Ends the text within the buffer whatever the library wrote.
    szDevice[VSPACE_DEVICE_SIZE - 1] = '\0';
    return 0;
}

}  // namespace

extern "C" int HA_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice)
{
    VEMO_LOG_PRI(LOG_DEBUG, "HA_Create.");
    if (!BuildArgsOk(pArgs, szDevice)) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_INFO *pSpace = SpaceOf(pArgs, 1);
    // This has to come before the name lookup, which asks for the device made here. Only a
    // negative result is a failure.
    if (ha_space_create(pSpace, DeviceOf(pArgs, 0)) < 0) {
        VEMO_LOG("failed to create drbd %s", pSpace->szPath);
        return -1;
    }
    return DrbdNameGet(pSpace, szDevice);
}

extern "C" int HA_Delete(const VSPACE_LAYER_ARGS *pArgs)
{
    VEMO_LOG_PRI(LOG_DEBUG, "HA_Delete.");
    SPACE_INFO *pSpace = SpaceOf(pArgs, 1);
    if (!pSpace) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // Unlike in Create, any non-zero result counts as a failure.
    if (ha_space_delete(pSpace) != 0) {
        VEMO_LOG("failed to remove drbd %s", pSpace->szPath);
        return -1;
    }
    return 0;
}

extern "C" int HA_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice)
{
    VEMO_LOG_PRI(LOG_DEBUG, "HA_Load.");
    if (!BuildArgsOk(pArgs, szDevice)) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return DrbdNameGet(SpaceOf(pArgs, 1), szDevice);
}

extern "C" int HA_UnLoad(const VSPACE_LAYER_ARGS *)
{
    VEMO_LOG_PRI(LOG_DEBUG, "HA_UnLoad.");
    return 0;
}

// The space comes first here and the device beneath second, the reverse of Create and Load.
extern "C" int HA_Resize(const VSPACE_LAYER_ARGS *pArgs)
{
    SPACE_INFO *pSpace = SpaceOf(pArgs, 0);
    const char *szUnder = DeviceOf(pArgs, 1);
    if (!pSpace || !szUnder) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    if (ha_space_expand_resize(pSpace, szUnder) < 0) {
        VEMO_LOG("failed to update size on %s", szUnder);
        return -1;
    }
    return 0;
}

// Answers with a failure and leaves the caller's flag unwritten.
extern "C" int HA_IsAlive(const VSPACE_LAYER_ARGS *, int *) { return -1; }

extern "C" int HA_Init(int) { return 0; }

// The answer is a yes or no, so a NULL request gives 0, meaning no, rather than -1.
extern "C" int HA_CanDo(const VSPACE_LAYER_CANDO *pReq)
{
    if (!pReq) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    return pReq->spaceType == SPACE_TYPE_VOLUME || pReq->spaceType == SPACE_TYPE_ISCSI_LUN ? 1 : 0;
}

// The library's value is passed on unchanged, so the layer is offered according to the state of HA
// at the time of the call.
extern "C" int HA_IsSupport(void) { return ha_is_running(); }

// Reports no entry and does not touch the output pointer, so the caller has to set it beforehand.
extern "C" int HA_ConfSearch(const VSPACE_LAYER_ARGS *, void **) { return 0; }

extern "C" void *HA_ConfGet(void) { return nullptr; }

extern "C" void HA_ConfFree(void *) {}

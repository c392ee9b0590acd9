// The slots of the snapshot-origin layer. It exists only for volumes; the
// box offers it when supportsnapshot (capability) and enable_snapshot_origin
// (setting) are "yes".
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_vspace_snapshot_origin.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Connects the generic layer calls with the snapshot-origin functions. Create and Load share one
// path that maps the origin, and UnLoad and Delete share one that removes it, as the mapping holds
// no data of its own. The space record carries the state between the calls: Build fills its origin
// name and Remove clears it. Resize works only on an origin that is named there.
SPACE_INFO *SpaceOf(const VSPACE_LAYER_ARGS *pArgs, int word)
{
    return pArgs ? static_cast<SPACE_INFO *>(pArgs->word[word]) : nullptr;
}

const char *DeviceOf(const VSPACE_LAYER_ARGS *pArgs, int word)
{
    return pArgs ? static_cast<const char *>(pArgs->word[word]) : nullptr;
}

// Create and Load: {device beneath, space, configuration (not used)}.
int Build(const VSPACE_LAYER_ARGS *pArgs, char *szDevice)
{
    SPACE_INFO *pSpace = SpaceOf(pArgs, 1);
    const char *szUnder = DeviceOf(pArgs, 0);
    if (!pSpace || !szUnder || !szDevice) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A record that already names an origin passes without a second device being made, so building
    // twice is harmless.
    if (snapshot_origin_space_create(pSpace, szUnder) != 0) {
        VEMO_LOG("Failed to create snapshot-origin of %s is failed", pSpace->szReference);
        return -1;
    }
    char *path = snapshot_origin_path_get(pSpace->szReference);
    // szDevice has to hold VSPACE_DEVICE_SIZE bytes, the bound used here.
    snprintf(szDevice, VSPACE_DEVICE_SIZE, "%s", path ? path : "");
    snapshot_origin_path_free(path);
    return 0;
}

// UnLoad and Delete: {origin device, space}.
int Remove(const VSPACE_LAYER_ARGS *pArgs)
{
    SPACE_INFO *pSpace = SpaceOf(pArgs, 1);
    if (!pSpace) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // A record that does not name the origin the layer stack names still
    // takes that one down (it is refused unless it is the volume's own).
    const char *szLayer = DeviceOf(pArgs, 0);
    // The strict comparison keeps a byte for the terminating NUL, and a name already in the record
    // takes precedence over the layer's.
    if (!pSpace->szSnapOrgDevice[0] && szLayer && strlen(szLayer) < sizeof(pSpace->szSnapOrgDevice))
        memcpy(pSpace->szSnapOrgDevice, szLayer, strlen(szLayer) + 1);
    // The name is cleared only on success, so the log line below can still print it.
    if (snapshot_origin_space_remove(pSpace) != 0) {
        VEMO_LOG("failed to remove snapshot-origin %s", pSpace->szSnapOrgDevice);
        return -1;
    }
    return 0;
}

// Only a result of exactly 1 is a yes; an error from the lookup therefore counts as no.
bool IsYes(const char *szFile, const char *szKey) { return VLIBCFileCheckKeyValue(szFile, szKey, "yes", 0) == 1; }

}  // namespace

extern "C" int SnapshotOrg_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice) { return Build(pArgs, szDevice); }

// Device-mapper mappings do not outlast a reboot, so loading has to map the origin again just as
// creating does.
extern "C" int SnapshotOrg_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice) { return Build(pArgs, szDevice); }

extern "C" int SnapshotOrg_UnLoad(const VSPACE_LAYER_ARGS *pArgs) { return Remove(pArgs); }

extern "C" int SnapshotOrg_Delete(const VSPACE_LAYER_ARGS *pArgs) { return Remove(pArgs); }

// The argument order differs from Build: the space is word 0 and the device beneath is word 1.
extern "C" int SnapshotOrg_Resize(const VSPACE_LAYER_ARGS *pArgs)
{
    SPACE_INFO *pSpace = SpaceOf(pArgs, 0);
    const char *szUnder = DeviceOf(pArgs, 1);
    if (!pSpace || !szUnder) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // A space without a recorded origin succeeds here without dmsetup being run.
    if (snapshot_origin_dm_resize(pSpace, szUnder) != 0) {
        VEMO_LOG("failed to update size on %s", szUnder);
        return -1;
    }
    return 0;
}

// Answers alive without probing the device; a NULL flag is accepted.
extern "C" int SnapshotOrg_IsAlive(const VSPACE_LAYER_ARGS *, int *pAlive)
{
    if (pAlive) *pAlive = 1;
    return 0;
}

extern "C" int SnapshotOrg_Init(int spaceType)
{
    // LUNs start the clean-up as well, although CanDo offers the layer for volumes only. Its
    // result needs no check, as it is always 0.
    if (spaceType == SPACE_TYPE_VOLUME || spaceType == SPACE_TYPE_ISCSI_LUN) snapshot_origin_module_init();
    return 0;
}

// A NULL request is answered with 0, meaning no, since the result is not an error code.
extern "C" int SnapshotOrg_CanDo(const VSPACE_LAYER_CANDO *pReq)
{
    if (!pReq) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    return pReq->spaceType == SPACE_TYPE_VOLUME ? 1 : 0;
}

extern "C" int SnapshotOrg_IsSupport(void)
{
    // Both keys have to say yes; the setting is not looked up when the capability is missing.
    return IsYes(VLIBC_INFO_DEFAULTS_CONF, "supportsnapshot") && IsYes(VLIBC_INFO_CONF, "enable_snapshot_origin") ? 1
                                                                                                                  : 0;
}

// The layer has no configuration: the search reports nothing and leaves the output pointer as it
// was.
extern "C" int SnapshotOrg_ConfSearch(const VSPACE_LAYER_ARGS *, void **) { return 0; }

extern "C" void *SnapshotOrg_ConfGet(void) { return nullptr; }

extern "C" void SnapshotOrg_ConfFree(void *) {}

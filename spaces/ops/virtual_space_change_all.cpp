// virtual_space_change_all: the layers and the layer records of a space
// follow a changed reference path or UUID.
#include <string.h>

#include <string>

#include "vemo_raid_array.h"
#include "vemo_vspace_table.h"

namespace {

// Carries a new reference path or UUID through three places in turn: the layers themselves, their
// recorded line, and the caller's SPACE_INFO. The request is checked first, then
// virtual_space_can_do decides whether the change may run and whether progress notices are sent.
// Notify tolerates a request without a callback. The old UUID is read at the start because it is
// still needed to find the old line.
void Notify(const VSPACE_CHANGE_REQUEST &req, int code)
{
    if (!req.Notify) return;
    const VSPACE_CHANGE_NOTICE notice{code, 0, 0};
    req.Notify(&notice);
}

}  // namespace

extern "C" int virtual_space_change_all(const VSPACE_CHANGE_REQUEST *pRequest)
{
    if (!VEMO_ARG_OK(NULL != pRequest && NULL != pRequest->pSpace && 0 != pRequest->flags, 0)) return -1;
    const int flags = pRequest->flags;
    if (!VEMO_ARG_OK(!(flags & VSPACE_CHANGE_REFERENCE) || NULL != pRequest->szNewReference, flags)) return -1;
    if (!VEMO_ARG_OK(!(flags & VSPACE_CHANGE_UUID) || NULL != pRequest->szNewUUID, flags)) return -1;
    SPACE_INFO *space = pRequest->pSpace;
    int notify = 0;
    if (virtual_space_can_do(space, VSPACE_ACTION_CHANGE, VSPACE_LAYER_ALL, &notify) != 1) return -1;
    char *uuid = nullptr;
    SzHash *hash = nullptr;
    if (virtual_space_common_input_get(space, &uuid, &hash) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get space info ");
        return -1;
    }
    int ret = 0;
    int mask = 0;
    // The notices nest: 8 and 10 open, 11 and 9 close. The closing pair is sent even when the work
    // between them failed.
    if (notify) {
        Notify(*pRequest, 8);
        Notify(*pRequest, 10);
    }
    if (virtual_space_layer_num_get(space, &mask) != 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        ret = -1;
    } else {
        // The result is not tested: virtual_space_impl_change logs a layer's failure and returns 0
        // regardless.
        virtual_space_impl_change(space, flags, pRequest->szNewReference, uuid, pRequest->szNewUUID, mask);
        if (flags & VSPACE_CHANGE_REFERENCE &&
            VLIBCSzHashSetValue(&hash, VSPACE_ITEM_REFERENCE, pRequest->szNewReference) < 0)
            ret = -1;
        if (ret == 0 && (flags & VSPACE_CHANGE_UUID)) {
            // The line under the new UUID is written before the old one is deleted, so a failed
            // write leaves the old record in place. When both UUIDs are equal the deletion is
            // skipped, as it would remove the line just written.
            if (virtual_space_layer_set(pRequest->szNewUUID, hash) != 0 ||
                (strcmp(uuid, pRequest->szNewUUID) != 0 && virtual_space_layer_delete(uuid, 1) != 0))
                ret = -1;
        } else if (ret == 0 && virtual_space_layer_set(uuid, hash) != 0) {
            ret = -1;
        }
        if (ret != 0) {
            VEMO_LOG_ERRSTATE("Failed to record the layers of space [%s] ", space->szPath);
            VEMO_SET_ERR(VLIBERR_SYSCALL);
        }
        if (flags & VSPACE_CHANGE_UUID) {
            RAID_LIST *raids = space->pRaidList;
            // The UUID is kept on the first array of the list, so a space without one has nowhere
            // to store it.
            if (!raids || !raids->pInfo) {
                VEMO_LOG("Not found RAID. Failed to change RAID UUID [%s] of space [%s]", pRequest->szNewUUID,
                         space->szPath);
            } else {
                snprintf(raids->pInfo->szUUID, sizeof(raids->pInfo->szUUID), "%s", pRequest->szNewUUID);
            }
        }
        if (flags & VSPACE_CHANGE_REFERENCE)
            snprintf(space->szReference, sizeof(space->szReference), "%s", pRequest->szNewReference);
    }
    if (notify) {
        Notify(*pRequest, 11);
        Notify(*pRequest, 9);
    }
    virtual_space_common_input_free(uuid, hash);
    return ret;
}

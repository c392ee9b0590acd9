// VEMOShareEncryptionAction: one step of an encrypted share's life, with the
// "share_encryption_action" plug-ins around a lock and an unlock.
#include <stdio.h>
#include <stdlib.h>

#include <memory>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_plugin.h"
#include "vemo_share_enc.h"
#include "vemo_share_enc_steps.h"
#include "vlibc_error.h"

namespace {

// The plug-in record of a lock or an unlock.
struct EncPlugin {
    // The plug-in calls get the address of the whole record, which is also that of its first
    // member, so the handle has to stay first.
    PLUGIN_HANDLE handle;
    int result;
    int action;
    VEMO_SHARE_ENC_REQUEST *pRequest;
    char sharePath[4095];
};

// Sets the four arguments anew for each phase, then runs it. If one cannot be set, no plug-in of
// that phase is run. Before the action RESULT is 0, from the zeroed record; after it RESULT is
// what the step returned.
int PluginRun(PLUGIN_ACTION phase, EncPlugin *pRecord)
{
    if (!pRecord->handle.initialised || !pRecord->pRequest || !pRecord->pRequest->name[0] || !pRecord->sharePath[0]) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (plugin_set_arg(pRecord, "SHARE_NAME", pRecord->pRequest->name) != 0 ||
        plugin_set_arg(pRecord, "SHARE_PATH", pRecord->sharePath) != 0 ||
        plugin_set_arg(pRecord, "ENC_ACTION", pRecord->action == VEMO_SHARE_ENC_LOCK ? "encrypt" : "decrypt") != 0 ||
        plugin_set_arg_int(pRecord, "RESULT", pRecord->result) != 0)
        return -1;
    return plugin_action(phase, pRecord);
}

int Step(int action, VEMO_SHARE_ENC_REQUEST &req)
{
    switch (action) {
    case VEMO_SHARE_ENC_LOCK:
        return vemo::ShareEncLock(req);
    case VEMO_SHARE_ENC_UNLOCK:
        return vemo::ShareEncUnlock(req);
    case VEMO_SHARE_ENC_KEY_WRITE:
        return vemo::ShareEncKeyWrite(req);
    case VEMO_SHARE_ENC_KEY_VERIFY:
        // Works on the caller's own request, so a pass phrase read in STORED mode gets back to the
        // caller.
        return KeyVerify(&req);
    case VEMO_SHARE_ENC_KEY_EXPORT:
        return vemo::ShareEncKeyExportSend(req);
    case VEMO_SHARE_ENC_PATH_GET:
        return VEMOShareEncryptionPathGet(&req);
    case VEMO_SHARE_ENC_KEY_RENAME:
        return vemo::ShareEncKeyRename(req);
    case VEMO_SHARE_ENC_DECRYPT:
        // The flag picks how the share's path is cleared: false moves leftover files aside and
        // gives up if that fails, true deletes the tree and goes on even after a failure. Both
        // then try to rename the encrypted folder to that path.
        return vemo::ShareEncRemove(req, false);
    case VEMO_SHARE_ENC_REMOVE:
        return vemo::ShareEncRemove(req, true);
    default:
        VEMO_LOG("Unknown action: %d", action);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
}

}  // namespace

extern "C" int VEMOShareEncryptionAction(int action, VEMO_SHARE_ENC_REQUEST *pRequest)
try {
    // Lock and unlock run with the plug-ins around them, the other actions
    // alone.
    VLIBCErrorStateSetCode(0);
    if (!VEMO_ARG_OK(NULL != pRequest, 0)) return -1;
    if (action != VEMO_SHARE_ENC_LOCK && action != VEMO_SHARE_ENC_UNLOCK) return Step(action, *pRequest);

    // The plug-ins before a lock or an unlock.
    std::unique_ptr<EncPlugin, decltype(&free)> record(static_cast<EncPlugin *>(calloc(1, sizeof(EncPlugin))), &free);
    if (!record) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (pRequest->share) {
        // A record without a path leaves sharePath empty. PluginRun then refuses both phases, but
        // the action itself still runs.
        snprintf(record->sharePath, sizeof record->sharePath, "%s",
                 pRequest->share->szPath ? pRequest->share->szPath : "");
    } else {
        VEMOSHARE *pShare = nullptr;
        if (VEMOShareGet(pRequest->name, &pShare) != 0) {
            VEMO_LOG("VEMOShareGet(%s) failed, vemoerr=0x%04X", pRequest->name, VLIBCErrorStateCode());
            VEMOShareFree(pShare);
            return -1;
        }
        snprintf(record->sharePath, sizeof record->sharePath, "%s", pShare->szPath);
        // The path has been copied, so this record can go; the step loads its own.
        VEMOShareFree(pShare);
    }
    record->action = action;
    record->pRequest = pRequest;
    // A failed init ends the call before the share is touched, unlike a failed PRE phase, which is
    // only logged.
    if (plugin_init("share", "share_encryption_action", record.get()) != 0) {
        VEMO_LOG_ERRSTATE("Fail to do plugin init");
        plugin_exit(record.get());
        return -1;
    }
    if (PluginRun(PLUGIN_PRE, record.get()) != 0) VEMO_LOG("Fail to execute share plugin (PRE)");

    // The action.
    VLIBCErrorStateSetCode(0);
    // The error state was cleared after the PRE plug-ins, so the code read next belongs to the
    // step and not to them.
    const int ret = Step(action, *pRequest);

    // The plug-ins after, with the action's result; the action's error
    // state is the one returned.
    const int code = VLIBCErrorStateCode();
    record->result = ret;
    // Runs after a failed step too: a refused unlock reaches the plug-ins as ENC_ACTION "decrypt"
    // with RESULT -1. A failure here does not change the value returned.
    if (PluginRun(PLUGIN_POST, record.get()) != 0) VEMO_LOG("Fail to execute share plugin (POST)");
    if (plugin_exit(record.get()) != 0) VEMO_LOG_ERRSTATE("Fail to do plugin exit");
    VLIBCErrorStateSetCode(code);
    return ret;
}
VEMO_GUARD_END(-1)

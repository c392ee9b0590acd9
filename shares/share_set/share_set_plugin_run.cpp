// ShareSetPluginRun: the "share_set" plug-ins with the change's arguments.
#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_share_set.h"

namespace {

// Passes a share change to the plug-ins as text arguments, then runs the requested action. The
// helper sends a share's status, name and path under the argument names it is given, first for the
// old share if there is one, then for the new share, and the result goes last. An argument that
// cannot be set stops the call before the action runs.
int SetShareArgs(VEMO_SHARE_SET_PLUGIN *pRecord, const VEMOSHARE &share, const char *szStatus, const char *szName,
                 const char *szPath)
{
    char szText[32];
    ShareStatusTextGet(share.status, szText, sizeof szText);
    if (plugin_set_arg(pRecord, szStatus, szText) != 0) return -1;
    if (plugin_set_arg(pRecord, szName, share.szName ? share.szName : "") != 0) return -1;
    if (plugin_set_arg(pRecord, szPath, share.szPath ? share.szPath : "") != 0) return -1;
    return 0;
}

}  // namespace

extern "C" int ShareSetPluginRun(int action, VEMO_SHARE_SET_PLUGIN *pRecord)
{
    if (!pRecord || !pRecord->handle.initialised) return -1;
    const VEMOSHARE *pNew = pRecord->pNew;
    if (!VEMO_ARG_OK(NULL != pNew && NULL != pNew->szName && '\0' != pNew->szName[0] && NULL != pNew->szPath &&
                         '\0' != pNew->szPath[0],
                     0))
        return -1;
    // Without an old share, this call sets none of the ORIGIN_ arguments.
    if (pRecord->pOld &&
        SetShareArgs(pRecord, *pRecord->pOld, "ORIGIN_SHARE_STATUS", "ORIGIN_SHARE_NAME", "ORIGIN_SHARE_PATH") != 0)
        return -1;
    if (SetShareArgs(pRecord, *pNew, "SHARE_STATUS", "SHARE_NAME", "SHARE_PATH") != 0) return -1;
    if (plugin_set_arg_int(pRecord, "RESULT", pRecord->result) != 0) return -1;
    return plugin_action(static_cast<PLUGIN_ACTION>(action), pRecord);
}

// ShareDeletePluginRun: the "share_delete" plug-ins with every share's
// arguments.
#include <stdio.h>

#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_share_set.h"

// Hands the details of a share deletion to the plug-ins as text arguments, then runs the requested
// action. The count and the remove-data flag go first, then four numbered arguments for a share,
// then the overall result. An argument that cannot be set ends the call before the action runs.
extern "C" int ShareDeletePluginRun(int action, VEMO_SHARE_DELETE_PLUGIN *pRecord)
{
    if (!pRecord || !pRecord->handle.initialised) return -1;
    if (!VEMO_ARG_OK(NULL != pRecord->rgShares && NULL != pRecord->pCoreErrors && 0 < pRecord->nShares, 0)) return -1;
    char szText[32];
    snprintf(szText, sizeof szText, "%d", pRecord->nShares);
    if (plugin_set_arg(pRecord, "NITEMS", szText) != 0) return -1;
    snprintf(szText, sizeof szText, "%d", pRecord->blRemoveData);
    if (plugin_set_arg(pRecord, "CLEAN_DATA", szText) != 0) return -1;
    for (int i = 0; i < pRecord->nShares; i++) {
        const VEMOSHARE *pShare = pRecord->rgShares[i];
        // A null entry is skipped but keeps its number: with the second of three missing, the
        // plug-ins get SHARE_NAME_1 and SHARE_NAME_3 while NITEMS stays 3.
        if (!pShare) continue;
        char szArg[32];
        snprintf(szArg, sizeof szArg, "SHARE_NAME_%d", i + 1);
        if (plugin_set_arg(pRecord, szArg, pShare->szName ? pShare->szName : "") != 0) return -1;
        snprintf(szArg, sizeof szArg, "SHARE_PATH_%d", i + 1);
        if (plugin_set_arg(pRecord, szArg, pShare->szPath ? pShare->szPath : "") != 0) return -1;
        snprintf(szArg, sizeof szArg, "SHARE_STATUS_%d", i + 1);
        ShareStatusTextGet(pShare->status, szText, sizeof szText);
        if (plugin_set_arg(pRecord, szArg, szText) != 0) return -1;
        snprintf(szArg, sizeof szArg, "SHARE_OP_RESULT_%d", i + 1);
        // Errors are indexed like the shares, so pCoreErrors needs nShares entries; 0xB00 is
        // passed as the text 0x0B00.
        snprintf(szText, sizeof szText, "0x%04X", static_cast<unsigned>(pRecord->pCoreErrors[i]));
        if (plugin_set_arg(pRecord, szArg, szText) != 0) return -1;
    }
    snprintf(szText, sizeof szText, "%d", pRecord->result);
    if (plugin_set_arg(pRecord, "RESULT", szText) != 0) return -1;
    return plugin_action(static_cast<PLUGIN_ACTION>(action), pRecord);
}

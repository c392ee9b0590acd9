// plugin_exit: releases what a plug-in handle holds and clears it.
#include "vemo_plugin.h"

#include "private/vemo_errkeep.h"

extern "C" int plugin_exit(void *pHandle)
{
    vemo::ErrorStateKeeper keep;
    PLUGIN_HANDLE *h = static_cast<PLUGIN_HANDLE *>(pHandle);
    if (!h) return -1;
    VLIBCSzListFree(h->pScriptList);
    VLIBCSzHashFree(h->pArgTable);
    h->pScriptList = nullptr;
    h->pArgTable = nullptr;
    h->initialised = 0;
    return 0;
}

// plugin_set_arg: sets one named argument of a plug-in handle.
#include "vemo_plugin.h"

#include "private/vemo_errkeep.h"

extern "C" int plugin_set_arg(void *pHandle, const char *szName, const char *szValue)
{
    vemo::ErrorStateKeeper keep;
    PLUGIN_HANDLE *h = static_cast<PLUGIN_HANDLE *>(pHandle);
    if (!h || !h->pArgTable || !szName || !*szName || !szValue) return -1;
    return VLIBCSzHashSetValue(&h->pArgTable, szName, szValue) < 0 ? -1 : 0;
}

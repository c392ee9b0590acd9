// plugin_set_arg_int: sets one named argument of a plug-in handle to a
// number, formatted "%d".
#include <stdio.h>

#include "vemo_plugin.h"

#include "private/vemo_errkeep.h"

extern "C" int plugin_set_arg_int(void *pHandle, const char *szName, int value)
{
    vemo::ErrorStateKeeper keep;
    PLUGIN_HANDLE *h = static_cast<PLUGIN_HANDLE *>(pHandle);
    if (!h || !h->pArgTable || !szName || !*szName) return -1;
    char text[1024];
    snprintf(text, sizeof text, "%d", value);
    return plugin_set_arg(pHandle, szName, text);
}

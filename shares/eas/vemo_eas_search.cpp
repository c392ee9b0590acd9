// VEMOEASSearch: the entry of an attribute name.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"

extern "C" int VEMOEASSearch(EAS_HANDLE *pHandle, const char *szName)
{
    if (!pHandle || !szName || pHandle->fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The later of two equal names wins.
    for (int i = pHandle->nAttrs - 1; i >= 0; --i)
        if (pHandle->entries[i].szName && strcmp(pHandle->entries[i].szName, szName) == 0) return i;
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}

// VEMOEASGetFinderInfoIndex: which descriptor holds the FinderInfo entry.
#include "vemo_eas.h"

extern "C" int VEMOEASGetFinderInfoIndex(EAS_HANDLE *pHandle)
{
    if (!pHandle) return -1;
    for (int i = 0; i < 2; ++i)
        if (pHandle->desc[i].id == EAS_ENTRY_ID_FINDERINFO) return i;
    return -1;
}

// VEMOEAIsHiddenName: VEMOEAIsHiddenDir for names that may be hidden at all.
#include "vemo_ea.h"

extern "C" int VEMOEAIsHiddenName(const char *szName)
{
    if (szName && szName[0] != '.' && szName[0] != '@') return 0;
    return VEMOEAIsHiddenDir(szName);
}

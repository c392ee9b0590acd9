// VEMOShareEnum: placeholder; answers as a box without shares.
#include "vemo_share.h"

#include "private/vemo_log.h"

extern "C" int VEMOShareEnum(SzList **ppList, int typeMask)
{
    (void)typeMask;
    if (!VEMO_ARG_OK(NULL != ppList && NULL != *ppList, 0)) return -1;
    return 0;
}

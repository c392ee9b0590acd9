// VEMOShareGet: placeholder; answers as a box without shares.
#include "vemo_share.h"

#include "private/vemo_log.h"

extern "C" int VEMOShareGet(const char *szName, VEMOSHARE **ppShare)
{
    if (!VEMO_ARG_OK(NULL != szName && NULL != ppShare, 0)) return -1;
    VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
    return -1;
}

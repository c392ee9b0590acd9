// VEMOShareMapGet: placeholder; answers as a box whose share map is empty.
#include "vemo_share.h"

#include "private/vemo_log.h"

extern "C" int VEMOShareMapGet(const char *szKey, VEMOSHARE **ppShare)
{
    if (!VEMO_ARG_OK(NULL != szKey && '\0' != szKey[0] && NULL != ppShare, 0)) return -1;
    return 0;
}

// VEMOShareMove: placeholder; fails as a box that cannot do it yet.
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_error.h"

extern "C" int VEMOShareMove(const char *szOldPath, const char *szNewPath, int step, const VEMO_COPY_OPTION *pOption)
{
    (void)szOldPath;
    (void)szNewPath;
    (void)step;
    (void)pOption;
    VEMO_LOG("VEMOShareMove is not built yet");
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}

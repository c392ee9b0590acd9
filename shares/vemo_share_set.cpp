// VEMOShareSet: placeholder; fails as a box that cannot do it yet.
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_error.h"

extern "C" int VEMOShareSet(const char *szOldName, const VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption)
{
    (void)szOldName;
    (void)pShare;
    (void)pOption;
    VEMO_LOG("VEMOShareSet is not built yet");
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}

// VEMOCopyDirToExternal: placeholder; fails as a box that cannot do it yet.
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_error.h"

extern "C" int VEMOCopyDirToExternal(const char *szSource, const char *szTarget, int blKeepSource,
                                     const VEMO_COPY_OPTION *pOption)
{
    (void)szSource;
    (void)szTarget;
    (void)blKeepSource;
    (void)pOption;
    VEMO_LOG("VEMOCopyDirToExternal is not built yet");
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}

// VEMOEARename: placeholder; a box whose files carry no attribute store
// beside them has nothing to rename.
#include "vemo_ea.h"

extern "C" int VEMOEARename(const char *szOldPath, const char *szNewPath, int fsType, const int *pNotice)
{
    (void)szOldPath;
    (void)szNewPath;
    (void)fsType;
    (void)pNotice;
    return 0;
}

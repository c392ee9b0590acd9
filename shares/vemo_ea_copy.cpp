// VEMOEACopy: placeholder; a box without the attribute copy copies files
// without their attribute store.
#include "vemo_copy.h"

extern "C" int VEMOEACopy(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
                          int blFindexNotice, int blMediaNotice)
{
    (void)szSrc;
    (void)szDst;
    (void)blMove;
    (void)blEaDir;
    (void)srcFsType;
    (void)dstFsType;
    (void)blFindexNotice;
    (void)blMediaNotice;
    return 0;
}

// VEMOIndexAdd: placeholder; answers as a box without media indexing.
#include "vemo_index.h"

extern "C" int VEMOIndexAdd(const char *szPath, const char *szPath2, int type)
{
    (void)szPath;
    (void)szPath2;
    (void)type;
    return 0;
}

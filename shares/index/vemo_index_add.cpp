// VEMOIndexAdd: queues a media change without a tag.
#include "vemo_index.h"

extern "C" int VEMOIndexAdd(const char *szPath, const char *szPath2, int type)
{
    return VEMOIndexAddEx(szPath, szPath2, type, nullptr, 0);
}

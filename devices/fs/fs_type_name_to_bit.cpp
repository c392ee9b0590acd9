// The FS_TYPE bit of a file-system type name.
#include "vemo_fs_info.h"

#include <string.h>

extern "C" int fs_type_name_to_bit(const char *szName)
{
    if (!szName) return 0;
    for (int i = 0; i < FS_TYPE_NAME_COUNT; ++i)
        if (strcmp(szName, gszFSTypeName[i]) == 0) return FS_TYPE_BIT(i);
    return 0;
}

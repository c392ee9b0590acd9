// The FS_TYPE code of a file-system type name, and the name table.
#include "vemo_fs_info.h"

#include <string.h>

#include "private/vemo_log.h"

extern "C" const char gszFSTypeName[FS_TYPE_NAME_COUNT][FS_TYPE_NAME_SIZE] = {
    "reiserfs", "vfat", "ext3", "ext4", "ntfs", "cifs", "hfsplus", "iso9660", "udf",
};

extern "C" int fs_get_fs_id_by_name(const char *szName)
{
    if (szName) {
        for (int i = 0; i < FS_TYPE_NAME_COUNT; ++i)
            if (strcmp(szName, gszFSTypeName[i]) == 0) return i;
    }
    VEMO_LOG("%s is not valid file system name.", szName ? szName : "(null)");
    return -1;
}

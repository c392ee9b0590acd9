// ext3 or ext4, from a device's super block.
#include "vemo_fs_info.h"

extern "C" int fs_get_ext_type(const char *szDevPath)
{
    int type = fs_super_block_type_get(szDevPath);
    return (type == FS_TYPE_EXT3 || type == FS_TYPE_EXT4) ? type : -1;
}

// ext3 or ext4 of the device mounted at a volume path.
#include "vemo_fs_info.h"

#include "private/vemo_log.h"

extern "C" int fs_get_ext_type_by_path(const char *szFSPath)
{
    if (!VEMO_ARG_OK(((void *)0) != szFSPath, 0)) {
        return -1;
    }
    char szDevPath[64];
    if (fs_vol_path_to_dev_path(szFSPath, szDevPath, sizeof(szDevPath)) < 0) return -1;
    return fs_get_ext_type(szDevPath);
}

// nfs_is_volume_path: whether a path lies under a /volume mount.
#include <string.h>

#include "vemo_nfs.h"

extern "C" int nfs_is_volume_path(const char *szPath)
{
    return szPath && *szPath && strncmp(szPath, "/volume", 7) == 0 ? 1 : 0;
}

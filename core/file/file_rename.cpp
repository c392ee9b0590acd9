// rename() of a file or directory.
#include <errno.h>
#include <stdio.h>

#include "vlibc_file.h"

extern "C" int VLIBCFileRename(const char *szOldPath, const char *szNewPath)
{
    if (!szOldPath || !szNewPath) {
        errno = EINVAL;
        return -1;
    }
    return rename(szOldPath, szNewPath);
}

// remove() of a file or an empty directory.
#include <errno.h>
#include <stdio.h>

#include "vlibc_file.h"

extern "C" int VLIBCFileRemove(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return remove(szPath);
}

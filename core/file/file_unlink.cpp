// unlink() of a file.
#include <errno.h>
#include <unistd.h>

#include "vlibc_file.h"

// Removes a path, reporting null through errno as unlink reports its failures.
extern "C" int VLIBCFileUnlink(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return unlink(szPath);
}

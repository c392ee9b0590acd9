// Whether a path is an existing regular file (links followed).
#include <sys/stat.h>

#include "vlibc_file.h"

extern "C" int VLIBCFileExist(const char *szPath)
{
    struct stat st;
    if (!szPath || stat(szPath, &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

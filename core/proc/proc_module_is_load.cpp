// VLIBCProcModuleIsLoad: is a kernel module loaded?
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"

// Looks for a directory of that name under /sys/module: 1 when it is there, 0 only when the path
// does not exist, and -1 with the error set for everything else.
extern "C" int VLIBCProcModuleIsLoad(const char *szModule)
{
    if (!VEMO_ARG_OK(NULL != szModule && 0 != *szModule, 0)) {
        return -1;
    }
    // A module name, never a path.
    if (!VEMO_ARG_OK(NULL == strchr(szModule, '/'), 0)) {
        return -1;
    }
    char path[512];
    // snprintf returns the length it wanted, without the NUL. The prefix takes 12 characters, so a
    // name of 499 fits and one of 500 is refused.
    if (snprintf(path, sizeof path, "/sys/module/%s", szModule) >= (int)sizeof path) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno == ENOENT) return 0;
        VEMO_LOG("stat(%s) failed, errno=%m", path);
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) return 1;
    VEMO_SET_ERR(VLIBERR_WRONG_TYPE);
    return -1;
}

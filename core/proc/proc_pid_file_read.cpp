// VLIBCProcPidFileRead: the pid in a pid file.
#include <stdio.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"

// Returns -1 when the file cannot be opened and 0 when it holds no number or one above the int
// range, so callers must take anything below 1 as no pid.
extern "C" int VLIBCProcPidFileRead(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath, 0)) {
        return -1;
    }
    FILE *fp = fopen(szPath, "re");
    if (!fp) return -1;
    unsigned pid = 0;
    int n = fscanf(fp, "%u\n", &pid);
    fclose(fp);
    if (n != 1 || pid > 0x7fffffffu) return 0;
    return static_cast<int>(pid);
}

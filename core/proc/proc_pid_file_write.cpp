// VLIBCProcPidFileWrite: write the own pid into a pid file.
#include <stdio.h>
#include <unistd.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"

// Replaces the file's content with the pid and a newline, the form VLIBCProcPidFileRead expects.
extern "C" int VLIBCProcPidFileWrite(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath && 0 != *szPath, 0)) {
        return -1;
    }
    FILE *fp = fopen(szPath, "we");
    if (!fp) {
        VEMO_LOG("Failed to open %s, errno=%m", szPath);
        return -1;
    }
    int ok = fprintf(fp, "%u\n", (unsigned)getpid()) > 0;
    // The text is buffered, so a full disk may show only when fclose flushes it.
    if (fclose(fp) != 0) ok = 0;
    return ok ? 0 : -1;
}

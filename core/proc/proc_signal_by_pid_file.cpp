// VLIBCProcSignalByPidFile: signal the process named by a pid file.
#include <signal.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"

// Reads the pid and passes the signal to kill; signal 0 delivers nothing and only tests whether
// the process can be signalled.
extern "C" int VLIBCProcSignalByPidFile(const char *szPath, int sig)
{
    if (!VEMO_ARG_OK(NULL != szPath, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 <= sig, sig)) {
        return -1;
    }
    int pid = VLIBCProcPidFileRead(szPath);
    // Besides a failed read, this keeps 0 from kill, which would signal the caller's whole process
    // group.
    if (pid < 1) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (kill(pid, sig) != 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}

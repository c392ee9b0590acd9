// VLIBCProcIsPidAlive: does the process exist?
#include <errno.h>
#include <signal.h>

#include "vlibc_proc.h"

extern "C" int VLIBCProcIsPidAlive(int pid)
{
    if (pid < 1) return 0;  // 0 and negative ids name process groups, not a process
    if (kill(pid, 0) == 0 || errno == EPERM) return 1;
    return 0;
}

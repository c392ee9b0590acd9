// VLIBCProcFork: fork with the child's standard streams on /dev/null.
#include <unistd.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

extern "C" pid_t VLIBCProcFork(void)
{
    pid_t pid = fork();
    if (pid < 0) VEMO_LOG("fork error, errno=%m");
    else if (pid == 0) vemo::ChildStdioToDevNull();
    return pid;
}

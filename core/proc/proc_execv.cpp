// VLIBCProcExecv: run a program from the caller's argument vector.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

extern "C" int VLIBCProcExecv(const char *szProg, char *const argv[], int blWait)
{
    if (!VEMO_ARG_OK(NULL != szProg && NULL != argv, 0)) {
        return -1;
    }
    std::optional<vemo::SigchldWaitGuard> sigchld;
    if (blWait) sigchld.emplace();
    pid_t pid = fork();
    if (pid < 0) {
        VEMO_LOG("fork error, errno=%m");
        return -1;
    }
    if (pid == 0) {
        vemo::ChildStdioToDevNull();
        execv(szProg, argv);
        // The program could not be run: end by a signal, without a core file.
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    if (!blWait) return 0;
    int status = 0;
    if (vemo::WaitPidRetry(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

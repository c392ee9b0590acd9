// VLIBCProcExec: the clean run of a program with a few arguments.
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

namespace {

// Runs a program to its end in a new session, with the root directory as working directory and at
// most PATH in its environment, and returns its exit status. VLIBCProcExec collects arguments up
// to a null pointer or this limit, so a call with fewer than four must end in a null, and a fifth
// is not read. RunClean then builds the vectors, forks and waits.
constexpr int kMaxArgs = 4;

int RunClean(const char *szProg, const std::vector<const char *> &args)
{
    // Everything the child needs is made before fork.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(szProg));
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    std::string path;
    std::vector<char *> envp;
    if (const char *p = getenv("PATH")) {
        path = std::string("PATH=") + p;
        // The vector holds a pointer into path, which therefore must not change or go out of scope
        // before execve.
        envp.push_back(path.data());
    }
    envp.push_back(nullptr);

    vemo::SigchldWaitGuard sigchld;
    pid_t pid = fork();
    if (pid < 0) {
        VEMO_LOG("fork error, errno=%m");
        return -1;
    }
    if (pid == 0) {
        vemo::ChildStdioToDevNull();
        VLIBCFileLockCloseAll();
        setsid();
        if (chdir("/") != 0) _exit(255);
        execve(szProg, argv.data(), envp.data());
        // A failed chdir or execve reaches the caller as status 255, the same as a program that
        // itself ends with 255; it is not the -1 that sets the error.
        _exit(255);
    }
    int status = 0;
    if (vemo::WaitPidRetry(pid, &status, 0) != pid) {
        VEMO_LOG("waitpid(%d) failed, errno=%m", (int)pid);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal has no exit status and counts as a failed step.
    return -1;
}

}  // namespace

extern "C" int VLIBCProcExec(const char *szProg, ...)
{
    if (!VEMO_ARG_OK(NULL != szProg && 0 != *szProg, 0)) {
        return -1;
    }
    std::vector<const char *> args;
    va_list ap;
    va_start(ap, szProg);
    for (int i = 0; i < kMaxArgs; i++) {
        const char *a = va_arg(ap, const char *);
        if (!a) break;
        args.push_back(a);
    }
    va_end(ap);

    int ret = RunClean(szProg, args);
    if (ret == -1) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return ret;
}

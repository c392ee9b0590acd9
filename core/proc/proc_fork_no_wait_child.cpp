// VLIBCProcForkNoWaitChild: start a detached worker through an intermediate
// child that ends at once, so that the worker is re-parented to init.
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

extern "C" int VLIBCProcForkNoWaitChild(void)
{
    vemo::SigchldWaitGuard sigchld;
    pid_t pid = fork();
    if (pid < 0) {
        VEMO_LOG("fork error, errno=%m");
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    if (pid > 0) {
        // Only our own intermediate child: other children of the caller are
        // none of our business.
        int status = 0;
        if (vemo::WaitPidRetry(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            // The intermediate child could not start the worker.
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
        return 1;
    }
    pid_t worker = fork();
    if (worker < 0) {
        VEMO_LOG("Failed to fork(). errno=[%d/%m]", errno);
        _exit(255);
    }
    if (worker > 0) _exit(0);
    vemo::ChildStdioToDevNull();
    sleep(1);
    return 0;
}

// UPDTExecute: runs a fixed command text through the shell.
#include <stdlib.h>
#include <sys/wait.h>

#include "private/vemo_log.h"
#include "updater/updt_execute.h"

extern "C" int UPDTExecute(const char *szCmd)
{
    if (!szCmd) return -1;
    int status = system(szCmd);
    if (status == -1) {
        VEMO_LOG("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__, szCmd,
                 -1);
        return -1;
    }
    // A command ended by a signal did not succeed; it is reported the way
    // shells report it, 128 plus the signal number.
    int ret = WIFEXITED(status) ? WEXITSTATUS(status)
                                : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : status);
    if (!WIFEXITED(status) || ret != 0) {
        VEMO_LOG("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__, szCmd,
                 ret);
        return -1;
    }
    return 0;
}

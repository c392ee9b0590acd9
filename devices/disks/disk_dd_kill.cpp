#include <signal.h>

#include "vemo_dd_progress.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

// Only a dd of this very device is killed: a progress file whose pid was
// reused, or one planted to name another process, leads nowhere.
extern "C" int disk_dd_kill(const char *szDevPath)
{
    if (!szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    vemo::dd::Copy copy;
    if (!vemo::dd::FindLiveCopy(szDevPath, true, &copy)) return 0;
    if (kill(copy.pid, SIGKILL) != 0) {
        VEMO_LOG("failed to kill %d, errno=%m", copy.pid);
        return -1;
    }
    return 0;
}

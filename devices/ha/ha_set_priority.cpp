// Sets the process's nice value and I/O priority.
#include "vemo_ha.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "private/vemo_log.h"

namespace {
constexpr int kIoprioWhoProcess = 1;
}

extern "C" int ha_set_priority(int nice, int ioPrio)
{
    // Both settings are tried even if the first fails, so -1 can still mean that one of them took
    // effect.
    int ret = 0;
    if (setpriority(PRIO_PROCESS, 0, nice) != 0) {
        VEMO_LOG("Failed to set nice value %d, errno=%m", nice);
        ret = -1;
    }
    if (syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, ioPrio) != 0) {
        VEMO_LOG("Failed to set I/O priority 0x%x, errno=%m", ioPrio);
        ret = -1;
    }
    // The code is set once, after both attempts have logged their own failure.
    if (ret) VEMO_SET_ERR(VLIBERR_SYSCALL);
    return ret;
}

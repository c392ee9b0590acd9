// The process's nice value and I/O priority.
#include "vemo_ha.h"

#include <errno.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "private/vemo_log.h"

namespace {
constexpr int kIoprioWhoProcess = 1;
}

// Answers 1 with both values stored, or 0 with an error code set and neither output touched.
extern "C" int ha_get_priority(int *pNice, int *pIoPrio)
{
    if (!pNice || !pIoPrio) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    // -1 is also a valid nice value, so errno is cleared first and tells a failure apart from it.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    if (nice == -1 && errno != 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    long ioPrio = syscall(SYS_ioprio_get, kIoprioWhoProcess, 0);
    if (ioPrio < 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    *pNice = nice;
    *pIoPrio = static_cast<int>(ioPrio);
    return 1;
}

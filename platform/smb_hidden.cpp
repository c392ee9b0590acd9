// System call 403 (hidden / visible), with the extended-stat fallback.
#include "platform/smb_hidden.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/vemo_xstat.h"

namespace vemo::platform {

namespace {

// Tries the system call first and updates the SMB attribute instead when the i386 probe finds no
// /proc entry or the call answers ENOSYS.
bool KernelHasCall()
{
#if defined(__i386__)
    return access("/proc/sys/kernel/vemo_dyn_module", F_OK) == 0;
#else
    return true;
#endif
}

}  // namespace

int FileHiddenSet(const char *path, int cmd)
{
    if (!path || (cmd != kHiddenOn && cmd != kHiddenOff)) {
        errno = EINVAL;
        return -1;
    }
    if (KernelHasCall()) {
        long rc = syscall(kSysFileHidden, path, cmd);
        if (rc == 0) return 0;
        // Any other errno is the call's own verdict on this path, so it goes back to the caller
        // without a second attempt.
        if (errno != ENOSYS) return -1;
    }
    if (cmd == kHiddenOn) return VEMOSmbAttrUpdatePath(path, VEMO_SMB_HIDDEN, 0);
    return VEMOSmbAttrUpdatePath(path, 0, VEMO_SMB_HIDDEN);
}

}  // namespace vemo::platform

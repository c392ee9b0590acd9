// VEMOEAXattrGet: a native attribute of a file, or its resource fork.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/hfs_native.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

ssize_t ForkGet(const char *szPath, void *szValue, ssize_t cbValue)
{
    // The file held open, never a link at its name, is the one whose fork
    // is read.
    vemo::ea::ForkModeScope scope(szPath);
    if (scope.Fd() < 0) {
        const int err = scope.Error();
        // Directories, links and other kinds have no fork.
        const bool noFork = err == EISDIR || err == ELOOP || err == EINVAL || err == ENOENT;
        VEMO_SET_ERR(noFork ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        errno = err;
        return -1;
    }
    const std::string file = vemo::DescriptorPath(scope.Fd());
    ssize_t cbFork = vemo::platform::HfsForkSize(file.c_str());
    if (cbFork < 0) {
        if (errno != ENOENT) VEMO_LOG("Fail to stat(%s/rsrc). %m", szPath);
        return -1;
    }
    if (cbFork == 0) {
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        errno = ENODATA;
        return -1;
    }
    if (cbValue == 0) return cbFork;
    if (cbValue < cbFork) {
        VEMO_SET_ERR(VLIBERR_VALUE_TOO_LONG);
        errno = ERANGE;
        return -1;
    }
    ssize_t cbRead = vemo::platform::HfsForkRead(file.c_str(), szValue, static_cast<size_t>(cbValue));
    if (cbRead < 0) {
        VEMO_LOG("Fail to open(%s/rsrc). %m", szPath);
        return -1;
    }
    if (cbRead != cbFork) {
        VEMO_LOG("Fail to read(%s/rsrc). %m", szPath);
        return -1;
    }
    return cbRead;
}

}  // namespace

extern "C" ssize_t VEMOEAXattrGet(const char *szPath, const char *szName, void *szValue, ssize_t cbValue)
try {
    if (!VEMO_ARG_OK(((void *)0) != szPath, 0) || !VEMO_ARG_OK(((void *)0) != szName, 0) ||
        !VEMO_ARG_OK(((0 < cbValue && NULL != szValue) || 0 == cbValue), cbValue))
        return -1;
    if (strcmp(szName, VEMO_EA_RESOURCEFORK_NAME) == 0) return ForkGet(szPath, szValue, cbValue);
    // The attributes of the file held, never of what a link at its
    // name leads to.
    std::string target;
    vemo::UniqueFd held = vemo::ea::HoldAttrTarget(szPath, &target);
    if (!held.valid()) return -1;
    return vemo::platform::HfsGetXattr(target.c_str(), szName, szValue, static_cast<size_t>(cbValue));
}
VEMO_GUARD_END(-1)

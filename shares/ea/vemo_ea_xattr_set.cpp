// VEMOEAXattrSet: sets a native attribute of a file, or its resource fork.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "platform/hfs_native.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

int ForkSet(const char *szPath, const void *szValue, ssize_t cbValue, int flags)
{
    // The file held open, never a link at its name, is the one whose fork
    // is written.
    vemo::ea::ForkModeScope scope(szPath);
    if (scope.Fd() < 0) {
        const int err = scope.Error();
        // Directories, links and other kinds have no fork.
        if (err == EISDIR || err == ELOOP || err == EINVAL) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        else VEMO_LOG("Fail to stat(%s). %m", szPath);
        errno = err;
        return -1;
    }
    const std::string file = vemo::DescriptorPath(scope.Fd());
    ssize_t cbFork = vemo::platform::HfsForkSize(file.c_str());
    if (cbFork < 0) {
        VEMO_LOG("Fail to stat(%s/rsrc). %m", szPath);
        return -1;
    }
    if (cbFork == 0 && (flags & XATTR_REPLACE)) {
        errno = ENODATA;
        return -1;
    }
    if (cbFork > 0 && (flags & XATTR_CREATE)) {
        errno = EEXIST;
        return -1;
    }
    if (vemo::platform::HfsForkWrite(file.c_str(), szValue, static_cast<size_t>(cbValue)) != 0) {
        VEMO_LOG("Fail to write(%s/rsrc). %m", szPath);
        return -1;
    }
    sync();
    return 0;
}

}  // namespace

extern "C" int VEMOEAXattrSet(const char *szPath, const char *szName, const void *szValue, ssize_t cbValue, int flags)
try {
    if (!VEMO_ARG_OK(((void *)0) != szPath, 0) || !VEMO_ARG_OK(((void *)0) != szName, 0) ||
        !VEMO_ARG_OK(((void *)0) != szValue, 0) || !VEMO_ARG_OK(0 <= cbValue, cbValue))
        return -1;
    if (strcmp(szName, VEMO_EA_RESOURCEFORK_NAME) == 0) return ForkSet(szPath, szValue, cbValue, flags);
    // The attributes of the file held, never of what a link at its
    // name leads to.
    std::string target;
    vemo::UniqueFd held = vemo::ea::HoldAttrTarget(szPath, &target);
    if (!held.valid()) return -1;
    return vemo::platform::HfsSetXattr(target.c_str(), szName, szValue, static_cast<size_t>(cbValue), flags);
}
VEMO_GUARD_END(-1)

// VEMOEAXattrGet: a native attribute of a file, or its resource fork.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/hfs_native.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// With cbValue 0 it only returns the fork's size. For a fork of 300 bytes, a buffer of 100 gives
// -1 with ERANGE and one of 512 gives 300.
ssize_t ForkGet(const char *szPath, void *szValue, ssize_t cbValue)
{
    struct stat st;
    if (stat(szPath, &st) != 0) {
        VEMO_SET_ERR(errno == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {  // directories have no fork
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        return -1;
    }
    // Stays in force for both the size query and the read below, and ends with the function.
    vemo::ea::ForkModeScope scope(szPath, st.st_mode);
    ssize_t cbFork = vemo::platform::HfsForkSize(szPath);
    if (cbFork < 0) {
        if (errno != ENOENT) VEMO_LOG("Fail to stat(%s/rsrc). %m", szPath);
        return -1;
    }
    // An empty fork counts as no attribute at all, hence ENODATA.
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
    ssize_t cbRead = vemo::platform::HfsForkRead(szPath, szValue, static_cast<size_t>(cbValue));
    if (cbRead < 0) {
        VEMO_LOG("Fail to open(%s/rsrc). %m", szPath);
        return -1;
    }
    // The size was taken before the read, so a fork that changed in between shows up here and is
    // refused.
    if (cbRead != cbFork) {
        VEMO_LOG("Fail to read(%s/rsrc). %m", szPath);
        return -1;
    }
    return cbRead;
}

}  // namespace

extern "C" ssize_t VEMOEAXattrGet(const char *szPath, const char *szName, void *szValue, ssize_t cbValue)
{
    return vemo::Guarded<ssize_t>(-1, [&]() -> ssize_t {
        // A length of 0 may come with a null buffer, as a size query. A negative length is refused
        // here, before the cast to size_t could turn it into a huge one.
        if (!VEMO_ARG_OK(((void *)0) != szPath, 0) || !VEMO_ARG_OK(((void *)0) != szName, 0) ||
            !VEMO_ARG_OK(((0 < cbValue && NULL != szValue) || 0 == cbValue), cbValue))
            return -1;
        if (strcmp(szName, VEMO_EA_RESOURCEFORK_NAME) == 0) return ForkGet(szPath, szValue, cbValue);
        return vemo::platform::HfsGetXattr(szPath, szName, szValue, static_cast<size_t>(cbValue));
    });
}

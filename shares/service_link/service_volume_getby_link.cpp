// service_volume_getby_link: the target and volume of a service link.
#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_link.h"
#include "shares/vemo_servtable.h"
#include "vemo_share.h"
#include "vlibc_error.h"

// Reads a service link and works out the volume from its target's path. It returns 1 when the
// target folder passes the share folder check, 0 when it does not or no link exists, and -1 on
// error. After a 0 for a bad target folder both buffers are still filled; after a missing link
// both are empty.
extern "C" int service_volume_getby_link(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume,
                                         int cbVolume)
try {
    if (!VEMO_ARG_OK(NULL != szLinkPath && '\0' != szLinkPath[0], 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szTarget && NULL != szVolume && cbTarget > 0 && cbVolume > 0, 0)) return -1;
    // readlinkat writes no NUL; this clearing and the one byte held back below end the text.
    memset(szTarget, 0, static_cast<size_t>(cbTarget));
    memset(szVolume, 0, static_cast<size_t>(cbVolume));
    // The link is read in the folder that holds it, reached without a
    // link another user made.
    std::string name;
    vemo::UniqueFd dir = vemo::DirOpenParent(szLinkPath, &name);
    ssize_t n = dir.valid() ? readlinkat(dir.get(), name.c_str(), szTarget, static_cast<size_t>(cbTarget) - 1) : -1;
    if (n < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;  // no link there
        // EINVAL from readlinkat means the entry exists but is not a symbolic link.
        if (errno == EINVAL) {
            VEMO_SET_ERR(VLIBERR_NOT_SYMLINK);
            return -1;
        }
        VEMO_LOG("szLinkPath = %s ,link value = %s , errno=%m", szLinkPath, szTarget);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    const std::string target(szTarget, static_cast<size_t>(n));
    std::string volume = vemo::servtable::Parent(target);
    // A database folder lies one level deeper: <volume>/@database/<name>.
    const size_t slash = volume.find_last_of('/');
    // "/volume1/web" needs one step up to reach "/volume1"; "/volume1/@database/web" stops at
    // "@database" first and takes a second step.
    if (slash != std::string::npos && volume.compare(slash + 1, std::string::npos, "@database") == 0)
        volume = vemo::servtable::Parent(volume);
    if (!vemo::servtable::Copy(szVolume, static_cast<size_t>(cbVolume), volume)) {
        VEMO_LOG("Failed to alloc memory.(%zd)", volume.size() + 1);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    return VEMOShareCheckFolderState(szTarget) == 1 ? 1 : 0;
}
VEMO_GUARD_END(-1)

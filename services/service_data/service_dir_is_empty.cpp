// service_dir_is_empty: whether a directory exists and holds nothing.
#include <dirent.h>
#include <errno.h>
#include <string.h>

#include <cstddef>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "vlibc_error.h"

// Returns 0 both for a directory with entries and for one that cannot be opened, so only a result
// of 1 is conclusive by itself.
extern "C" int service_dir_is_empty(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath && '\0' != szPath[0], 0)) return 0;
    vemo::UniqueFd dir = vemo::DirOpenNoFollow(szPath);
    DIR *pDir = dir.valid() ? fdopendir(dir.get()) : nullptr;
    // After fdopendir succeeds the stream owns the descriptor and closedir closes it, so the
    // holder must let go. If it fails, the holder still closes the descriptor.
    if (pDir) dir.release();
    if (!pDir) {
        VEMO_SET_ERR(errno == ENOENT || errno == ENOTDIR ? VLIBERR_PATH_COMPONENT : VLIBERR_UNEXPECTED);
        return 0;
    }
    int empty = 1;
    while (struct dirent *pEnt = readdir(pDir)) {
        // These two entries are there even in an empty directory; any other name, hidden ones
        // included, makes it not empty.
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) continue;
        empty = 0;
        break;
    }
    closedir(pDir);
    return empty;
}

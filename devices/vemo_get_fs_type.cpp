// The type of the file system holding a path.
#include "vemo_fs.h"

#include <errno.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "vemo_fsutil.h"
#include "private/vemo_log.h"

extern "C" int VEMOGetFSType(const char *szPath, int blUseCwd)
{
    struct statfs st;
    if (szPath) {
        if (statfs(szPath, &st) == 0)
            return vemo::FsTypeFromMagic(static_cast<unsigned long long>(st.f_type));
        // Only a path that does not exist falls through to the working folder; another error, such
        // as EACCES, ends the call with -1.
        if (errno != ENOENT) return -1;
    }
    // Reached with a null or missing path: without blUseCwd there is nothing left to ask.
    if (!blUseCwd) return -1;
    char szCwd[4097];
    if (!getcwd(szCwd, sizeof(szCwd))) return -1;
    if (statfs(szCwd, &st) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) statfs failed", "VEMOGetFSType", __LINE__);
        return -1;
    }
    return vemo::FsTypeFromMagic(static_cast<unsigned long long>(st.f_type));
}

// The type of the file system holding a path.
#include "vemo_fs_info.h"

#include <errno.h>
#include <unistd.h>

#include "platform/fs_magic.h"
#include "vemo_fsutil.h"
#include "private/vemo_log.h"

// Maps the magic number of the file system at szPath to a type. With blUseCwd set, a null or
// nonexistent path falls back to the current directory; other lookup errors return -1 at once.
extern "C" int VEMOGetFSType(const char *szPath, int blUseCwd)
{
    unsigned long long magic = 0;
    if (szPath) {
        if (vemo::platform::FsMagicGet(szPath, &magic) == 0) return vemo::FsTypeFromMagic(magic);
        if (errno != ENOENT) return -1;
    }
    if (!blUseCwd) return -1;
    char szCwd[4097];
    if (!getcwd(szCwd, sizeof(szCwd))) return -1;
    if (vemo::platform::FsMagicGet(szCwd, &magic) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) statfs failed", "VEMOGetFSType", __LINE__);
        return -1;
    }
    return vemo::FsTypeFromMagic(magic);
}

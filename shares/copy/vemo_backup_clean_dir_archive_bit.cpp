// VEMOBackupCleanDirArchiveBit: clears the SMB archive attribute of a
// directory itself.
#include <dirent.h>
#include <errno.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

extern "C" int VEMOBackupCleanDirArchiveBit(const char *szDir)
try {
    if (!szDir) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Walked as root walks share trees: never through another user's link.
    vemo::UniqueFd held = vemo::DirOpenNoFollow(szDir);
    DIR *dir = held.valid() ? fdopendir(held.get()) : nullptr;
    if (dir) held.release();
    if (!dir) {
        VEMO_LOG("opendir() failed!! szDir=[%s], errno=[%d/%m]", szDir, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    int fd = dirfd(dir);
    if (fd < 0) {
        VEMO_LOG("Fail to get the file descriptor associated with the directory stream (%s), errno=[%d/%m]", szDir,
                 errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        closedir(dir);
        return -1;
    }
    VEMOSmbAttrFcntl(fd, F_CLRSMB_ARCHIVE);
    closedir(dir);
    return 0;
}
VEMO_GUARD_END(-1)

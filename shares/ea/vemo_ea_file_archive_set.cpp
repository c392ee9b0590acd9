// VEMOEAFileArchiveSet: sets a file's SMB archive attribute.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vlibc_error.h"

extern "C" int VEMOEAFileArchiveSet(const char *szPath)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The file or folder at the name itself: a link, a FIFO or a device a
    // user put there is neither followed nor waited on.
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenNoFollowPath(szPath, O_RDONLY, &st);
    if (!fd.valid()) {
        VEMO_SET_ERR(errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? VLIBERR_NO_SUCH_FILE
                                                                           : VLIBERR_STEP_FAILED);
        return -1;
    }
    // Root's file under more names than this one: a hard link someone put
    // at the name to have root's file marked. Users' own files of several
    // names (links inside a share) are marked as any other.
    if (S_ISREG(st.st_mode) && st.st_nlink > 1 && st.st_uid == 0) {
        VEMO_LOG("%s is a file of %lu names, not marked", szPath, (unsigned long)st.st_nlink);
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        errno = EMLINK;
        return -1;
    }
    return VEMOSmbAttrFcntl(fd.get(), F_SETSMB_ARCHIVE);
}

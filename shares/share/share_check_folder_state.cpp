// VEMOShareCheckFolderState: whether a path is a directory.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

extern "C" int VEMOShareCheckFolderState(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath && 1 < std::strlen(szPath) && '/' == szPath[0], 0)) return -1;
    // The folder is walked as root walks share trees: a link another user
    // put there is not followed. It answers as a link to a folder did (the
    // caller, acting on descriptors, then meets the link and refuses or
    // replaces it).
    vemo::UniqueFd dir = vemo::DirOpenNoFollow(szPath);
    if (dir.valid() || ELOOP == errno) return 1;
    if (ENOENT == errno || ENOTDIR == errno) return 0;
    VEMO_SET_ERR(VLIBERR_STAT);
    return -1;
}

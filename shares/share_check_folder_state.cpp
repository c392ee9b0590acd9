// VEMOShareCheckFolderState: whether a path is a directory.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "private/vemo_log.h"
#include "vemo_share.h"

// Answers 1 for a directory, 0 when nothing is there or it is another kind of file, -1 on errors;
// stat follows links, so a link to a folder gives 1.
extern "C" int VEMOShareCheckFolderState(const char *szPath)
{
    if (!VEMO_ARG_OK(NULL != szPath && 1 < std::strlen(szPath) && '/' == szPath[0], 0)) return -1;
    struct stat st;
    if (stat(szPath, &st) != 0) {
        if (ENOENT == errno) return 0;
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

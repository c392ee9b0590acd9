// Whether an absolute path is an existing directory.
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

// stat() follows links, so a link to a directory gives 1; a path that cannot be examined gives 0
// with no error state set here.
extern "C" int VLIBCFileCheckDir(const char *szPath)
{
    if (!szPath || strlen(szPath) < 2 || szPath[0] != '/') {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("Parameters error. ");
        return 0;
    }
    struct stat st;
    if (stat(szPath, &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

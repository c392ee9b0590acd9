// The check of the storage library's folders under /tmp.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "vemo_space_dir.h"

namespace vemo::spaces {

bool RootFolderReady(const char *path, mode_t mode, const SourcePos &pos)
{
    // Made, or opened when it is there, inside the folder that holds it:
    // a link or a file at the name is refused, never followed.
    UniqueFd fd = DirMakePath(path, mode, true);
    if (!fd.valid()) {
        syslog(LOG_ERR, "%s:%d Failed to mkdir : %s , errno=%m", pos.file, pos.line, path);
        return false;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        syslog(LOG_ERR, "%s:%d Failed to lstat : %s , errno=%m", pos.file, pos.line, path);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != 0) {
        syslog(LOG_ERR, "%s:%d Not a folder of root: %s (mode 0%o, owner %u)", pos.file, pos.line, path,
               static_cast<unsigned>(st.st_mode), static_cast<unsigned>(st.st_uid));
        return false;
    }
    return true;
}

}  // namespace vemo::spaces

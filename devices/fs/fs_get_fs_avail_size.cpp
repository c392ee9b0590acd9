// Bytes available to users on the file system holding a path.
#include "vemo_fs_info.h"

#include <sys/statfs.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"

extern "C" uint64_t fs_get_fs_avail_size(const char *szPath)
{
    if (!szPath) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)bad parameter", __func__, __LINE__);
        return 0;
    }
    struct statfs st;
    vemo::UniqueFd held = vemo::EntryHold(szPath);
    if (!held.valid() || fstatfs(held.get(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_bsize);
}

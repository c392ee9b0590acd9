// wins_file_is_stale: whether a file is missing or older than 300 seconds.
#include <sys/stat.h>
#include <time.h>

#include "private/vemo_dir_fd.h"
#include "vemo_win_join.h"

extern "C" int wins_file_is_stale(const char *szPath)
{
    struct stat st;
    if (!szPath || vemo::EntryStat(szPath, &st) != 0 || st.st_nlink == 0) return 1;
    unsigned long age = static_cast<unsigned long>(time(nullptr) - st.st_mtime);
    return age > 300 ? 1 : 0;
}

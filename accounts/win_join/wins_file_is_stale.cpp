// wins_file_is_stale: whether a file is missing or older than 300 seconds.
#include <sys/stat.h>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "vemo_win_join.h"

extern "C" int wins_file_is_stale(const char *szPath)
{
    struct stat st;
    if (!szPath || vemo::EntryStat(szPath, &st) != 0 || st.st_nlink == 0) return 1;
    const int64_t age = vemo::NowSeconds() - static_cast<int64_t>(st.st_mtime);
    return age < 0 || age > 300 ? 1 : 0;
}

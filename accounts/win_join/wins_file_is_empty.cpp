// wins_file_is_empty: -1 for a missing or empty file, 0 for one with content.
#include <sys/stat.h>

#include "private/vemo_dir_fd.h"
#include "vemo_win_join.h"

extern "C" int wins_file_is_empty(const char *szPath)
{
    struct stat st;
    if (!szPath || vemo::EntryStat(szPath, &st) != 0 || st.st_size == 0) return -1;
    return 0;
}

// space_map_file_history_dump: a history copy of the space map, with the
// member disks of every array, under /etc/space; the 20 newest are kept.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_space.h"
#include "vemo_space_dir.h"
#include "vemo_space_map.h"

namespace {

// Writes the map to a file named by the local time, then lists the directory and deletes the
// oldest copies. The stamp in the name ties the two steps together: Write builds its path from it
// and Prune sorts by it, so a change of the name form must be made in both Write and
// IsHistoryName. Pruning comes second so that the new copy counts among those kept.
const char kHistoryDir[] = "/etc/space";
const char kPrefix[] = "space_history_";
constexpr size_t kKept = 20;

// "space_history_YYYYmmdd_HHMMSS.xml": the names this code writes, and the
// only ones its pruning may delete.
bool IsHistoryName(const char *name)
{
    static const char kForm[] = "dddddddd_dddddd";
    const size_t prefix = sizeof kPrefix - 1, stamp = sizeof kForm - 1;
    // The sum is 14 + 15 + 4 = 33 characters. Testing the length first keeps the indexing below
    // inside the name, and it also turns away the .tmp names that Write uses.
    if (strlen(name) != prefix + stamp + 4 || strncmp(name, kPrefix, prefix) != 0) return false;
    for (size_t i = 0; i < stamp; ++i) {
        const char c = name[prefix + i];
        // A 'd' in the form accepts any digit and the underscore must match itself. The digits
        // need not make a real date.
        if (kForm[i] == 'd' ? (c < '0' || c > '9') : c != kForm[i]) return false;
    }
    return strcmp(name + prefix + stamp, ".xml") == 0;
}

// Deletes all but the newest copies (by the stamp in their names).
void Prune()
{
    vemo::UniqueFd held = vemo::DirOpenNoFollow(kHistoryDir);
    DIR *dir = held.valid() ? fdopendir(held.get()) : nullptr;
    if (dir) held.release();
    if (!dir) {
        VEMO_LOG("Failed to opendir '%s', errno=%m", kHistoryDir);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir)) {
        struct stat st;
        // Links are not followed, so a link or directory with a matching name is left alone.
        if (!IsHistoryName(e->d_name) || fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        names.emplace_back(e->d_name);
    }
    // The stamp runs from year to second with leading zeros, so text order is the order of the
    // stamped times.
    std::sort(names.begin(), names.end());
    // With 23 names, i takes the values 0, 1 and 2. Writing the test as a sum avoids size() -
    // kKept, which would wrap around for fewer than 20 names.
    for (size_t i = 0; i + kKept < names.size(); ++i)
        if (unlinkat(dirfd(dir), names[i].c_str(), 0) != 0)
            VEMO_LOG("Failed to remove '%s/%s', errno=%m", kHistoryDir, names[i].c_str());
    closedir(dir);
}

int Write(const SPACE_INFO *list)
{
    struct tm local;
    char stamp[32];
    if (!vemo::LocalTime(vemo::NowSeconds(), &local) || strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local) == 0) {
        VEMO_LOG("Failed to get local time, errno=%m");
        return -1;
    }
    const std::string path = std::string(kHistoryDir) + "/" + kPrefix + stamp + ".xml";
    // options.temp_path points into this string, so it must outlive the RewriteFileContent call.
    const std::string tmp = path + ".tmp";
    const std::string text = vemo::space::space_map_spaces_write(list, vemo::space::MapMode::History);
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0600;
    options.create_apply_umask = false;
    options.temp_path = tmp.c_str();
    if (vemo::RewriteFileContent(path.c_str(), text, options) < 0) {
        if (VLIBCErrorStateCode() == VLIBERR_RENAME)
            VEMO_LOG("Failed to rename '%s' to '%s', errno=%m", tmp.c_str(), path.c_str());
        else VEMO_LOG("Failed to fopen %s, errno=%m", tmp.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int space_map_file_history_dump(const SPACE_INFO *pList)
try {
    if (!vemo::spaces::RootFolderReady(kHistoryDir, 0700, VEMO_HERE)) return -1;
    const int rc = Write(pList);
    // Runs after a failed write too. Its own failures are logged and do not change the result.
    Prune();
    return rc;
}
VEMO_GUARD_END(-1)

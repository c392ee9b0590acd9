// The total size of the regular files in a directory tree.
//
// The walk goes from open directories (openat, fstatat) without changing
// the process's directory and without following symbolic links; a
// directory met again below itself (a bind mount of an ancestor) is
// skipped, so the walk always ends.
#include "vemo_fs_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"

namespace {

using DirId = std::pair<dev_t, ino_t>;

// The names of a directory's entries, "." and ".." and hidden names left
// out (only names matching "*" count).
std::vector<std::string> ListNames(int dirFd)
{
    std::vector<std::string> names;
    int fd = dup(dirFd);
    if (fd < 0) return names;
    DIR *d = fdopendir(fd);
    if (!d) {
        close(fd);
        return names;
    }
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

uint64_t SumDir(int dirFd, std::vector<DirId> &ancestors)
{
    uint64_t total = 0;
    for (const std::string &name : ListNames(dirFd)) {
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            total += static_cast<uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            DirId id{st.st_dev, st.st_ino};
            bool seen = false;
            for (const DirId &a : ancestors) seen = seen || a == id;
            if (seen) continue;
            vemo::UniqueFd sub(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.valid()) continue;
            ancestors.push_back(id);
            total += SumDir(sub.get(), ancestors);
            ancestors.pop_back();
        }
    }
    return total;
}

}  // namespace

static uint64_t FullDirSize(const char *szDir)
{
    if (!szDir || !*szDir) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    vemo::UniqueFd dir = vemo::DirOpenNoFollow(szDir);
    struct stat st;
    if (!dir.valid() || fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        VEMO_SET_ERR(VLIBERR_NOT_VOLUME);
        return 0;
    }
    std::vector<DirId> ancestors{{st.st_dev, st.st_ino}};
    return SumDir(dir.get(), ancestors);
}

extern "C" uint64_t fs_get_full_dir_size(const char *szDir)
{
    try {
        return FullDirSize(szDir);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return 0;
    }
}

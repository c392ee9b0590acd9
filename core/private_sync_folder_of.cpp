// Makes a rename or a new name in a folder durable: the folder holding a
// path is synced.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"

namespace vemo {

bool SyncFolderOf(const char *path)
{
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) folder = ".";
    else folder.resize(slash == 0 ? 1 : slash);
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

}  // namespace vemo

// Folders reached by descriptor.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"

namespace vemo {

UniqueFd OpenDirNoLinks(const std::string &path)
{
    if (path.empty() || path[0] != '/') {
        errno = EINVAL;
        return UniqueFd();
    }
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd dir(open("/", kFlags));
    for (size_t at = 1; dir.valid() && at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") {
            errno = EINVAL;
            return UniqueFd();
        }
        dir.reset(openat(dir.get(), part.c_str(), kFlags));
    }
    return dir;
}

std::string ProcessDescriptorPath(int fd) { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd); }

}  // namespace vemo

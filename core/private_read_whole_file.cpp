// The whole content of a file, up to a limit.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_file.h"
#include "private/vemo_io.h"

namespace vemo {

// Reads a descriptor from its current position to the end in blocks, failing with EFBIG and an
// empty out once the content exceeds limit. ReadWholeFile opens the path and delegates here.
bool ReadWholeFd(int fd, std::string &out, size_t limit)
{
    out.clear();
    char buf[16384];
    for (;;) {
        const ssize_t n = ReadFull(fd, buf, sizeof buf);
        if (n < 0) return false;
        if (static_cast<size_t>(n) > limit - out.size()) {
            out.clear();
            errno = EFBIG;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
        // ReadFull comes back short only at end of file.
        if (static_cast<size_t>(n) < sizeof buf) return true;
    }
}

bool ReadWholeFile(const char *path, std::string &out, size_t limit)
{
    out.clear();
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    return ReadWholeFd(fd.get(), out, limit);
}

}  // namespace vemo

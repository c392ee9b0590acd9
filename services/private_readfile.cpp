// Reading a whole file for the services library.
#include "vemo_readfile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"

namespace vemo {

// Appends blocks of 8192 bytes until ReadFull returns less than a full buffer, taken as the end. A
// file of exactly 8192 bytes needs a second read. After a read error, out keeps the earlier
// blocks.
bool ReadWholeFile(const char *szPath, std::string &out)
{
    out.clear();
    UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    char buf[8192];
    for (;;) {
        ssize_t n = ReadFull(fd.get(), buf, sizeof buf);
        if (n < 0) return false;
        out.append(buf, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < sizeof buf) return true;
    }
}

}  // namespace vemo

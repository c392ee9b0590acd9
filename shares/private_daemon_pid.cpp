// The pid of a daemon as its pid file tells it.
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string_view>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_number.h"
#include "vemo_daemon_pid.h"

namespace vemo::shares {

// Returns the number held in a pid file, or 0 when the file cannot be read, is empty or holds no
// acceptable decimal. Pids 0 and 1 also come back as 0, so a positive result is at least 2.
pid_t DaemonPid(const char *szPidFile)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test then turns away.
    vemo::UniqueFd fd = vemo::EntryOpen(szPidFile, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    char buf[32];
    ssize_t n = vemo::ReadFull(fd.get(), buf, sizeof buf);
    if (n <= 0) return 0;
    std::string_view text(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    uint64_t pid = 0;
    if (!vemo::ParseDecimal(text, 0x3fffffff, pid) || pid <= 1) return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace vemo::shares

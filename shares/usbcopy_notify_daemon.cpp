// USBCopyNotifyDaemon: tells the event daemon about a copy destination.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <string_view>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

constexpr const char *kPidFile = "/var/run/razor.pid";

// The pid of a regular pid file that holds digits (and a newline); 0 when
// there is none.
pid_t DaemonPid()
{
    vemo::UniqueFd fd(open(kPidFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    char buf[32];
    ssize_t n = vemo::ReadFull(fd.get(), buf, sizeof buf);
    if (n <= 0) return 0;
    std::string_view text(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    uint64_t pid = 0;
    if (!vemo::ParseDecimal(text, 0x3fffffff, pid)) return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace

extern "C" int USBCopyNotifyDaemon(int sig)
{
    if (SIGUSR1 != sig && SIGUSR2 != sig) return -1;
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "sdcopy", "yes", 0) != 1 &&
        VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "usbcopy", "yes", 0) != 1)
        return -1;
    // Never 0 or 1: that would signal the process group or init.
    pid_t pid = DaemonPid();
    if (pid <= 1) return -1;
    return kill(pid, sig) == 0 ? 0 : -1;
}

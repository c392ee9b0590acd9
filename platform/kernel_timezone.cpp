/*
 * Passes the minutes west and the daylight-saving type to the kernel through settimeofday, or,
 * where the platform directory exists, writes just the minutes as a line of text to a file and
 * leaves the kernel's zone alone.
 */
#include "platform/kernel_timezone.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace vemo::platform {

int SetKernelTimezone(int minutesWest, int dstType)
{
    struct stat st;
    if (lstat(VEMO_PLATFORM_DIR, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string text = std::to_string(minutesWest) + "\n";
        int fd = open(VEMO_PLATFORM_KERNEL_TZ, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // close can change errno, so the value left by the write is kept across it.
        int saved = errno;
        if (close(fd) != 0 && ok) return -1;
        errno = saved;
        return ok ? 0 : -1;
    }
    struct timezone tz;
    tz.tz_minuteswest = minutesWest;
    tz.tz_dsttime = dstType;
    return settimeofday(nullptr, &tz);
}

}  // namespace vemo::platform

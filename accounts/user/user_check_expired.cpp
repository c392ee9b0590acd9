// user_check_expired: whether an account's expiry day has ended, at the
// local midnight of the box's zone (/etc/TZ).
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_clock.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_user.h"

namespace {

constexpr char kTzFile[] = "/etc/TZ";
constexpr size_t kTzMax = 128;

// TZ from /etc/TZ: the text counts only when it ends with a newline.
bool SetZoneFromFile()
{
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenOldFile(kTzFile, O_RDONLY, &st);
    if (!fd.valid()) return false;
    char buf[kTzMax];
    ssize_t n = vemo::ReadFull(fd.get(), buf, sizeof buf);
    if (n <= 1 || buf[n - 1] != '\n') return false;
    std::string zone(buf, static_cast<size_t>(n - 1));
    return setenv("TZ", zone.c_str(), 1) == 0;
}

}  // namespace

extern "C" int user_check_expired(int expireDay)
{
    if (expireDay < 0) return 0;
    if (!SetZoneFromFile()) VEMO_LOG("Failed to set environment variable: TZ");
    tzset();
    const int64_t now = vemo::NowSeconds();
    struct tm local {};
    vemo::LocalTime(now, &local);
    int64_t end =
        (static_cast<int64_t>(expireDay) + 1) * 86400 + timezone - (local.tm_isdst > 0 ? 1 : 0) * daylight * 3600;
    return now >= end ? 1 : 0;
}

#include "platform/bios_device.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vemo::platform {
namespace {

// The path of the regular file open on fd, or "" when unknown.
std::string PathOf(int fd)
{
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = '\0';
    return target;
}

void LogRequest(const std::string &path, unsigned long request, const void *arg)
{
    std::string line;
    char hex[32];
    snprintf(hex, sizeof hex, "%#lx ", request);
    line = hex;
    const auto *bytes = static_cast<const unsigned char *>(arg);
    for (unsigned i = 0; bytes && i < _IOC_SIZE(request); ++i) {
        snprintf(hex, sizeof hex, "%02x", bytes[i]);
        line += hex;
    }
    line += "\n";
    int fd = open((path + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

// The number of the first line "<word> N" of the stand-in, or false.
bool StandInValue(const std::string &path, const char *word, long *value)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long n;
        if (fields >> key && key == word && fields >> n) {
            *value = n;
            return true;
        }
    }
    return false;
}

int StandIn(int fd, unsigned long request, void *arg)
{
    std::string path = PathOf(fd);
    if (path.empty()) {
        errno = ENOTTY;
        return -1;
    }
    LogRequest(path, request, arg);
    long value;
    if (request == kBiosEboxSupport && arg && StandInValue(path, "support", &value)) {
        int answer = static_cast<int>(value);
        memcpy(arg, &answer, sizeof answer);
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

}  // namespace

int BiosDeviceRequest(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) return StandIn(fd, request, arg);
    return ioctl(fd, request, arg);
}

}  // namespace vemo::platform

#include "platform/bios_device.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_io.h"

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

void AppendTo(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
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
    AppendTo(path + ".log", line);
}

// The emulation's lines, read and written through the descriptor the caller
// opened.
struct EmulationFile {
    int fd;
    std::vector<std::string> lines;

    bool Load()
    {
        std::string text;
        char buf[4096];
        off_t pos = 0;
        for (;;) {
            ssize_t n = pread(fd, buf, sizeof buf, pos);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            text.append(buf, static_cast<size_t>(n));
            pos += n;
        }
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return true;
    }

    bool Store() const
    {
        std::string text;
        for (const std::string &line : lines) text += line + "\n";
        if (ftruncate(fd, 0) != 0) return false;
        return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }

    // The index of the first line "<word> <numbers...>" whose first numbers
    // equal `match`, with all its numbers; -1 when none. (64-bit numbers: a
    // request code such as 0xC1344B13 does not fit a 32-bit long.)
    int Find(const char *word, const std::vector<long long> &match, std::vector<long long> *values) const
    {
        for (size_t i = 0; i < lines.size(); i++) {
            std::istringstream fields(lines[i]);
            std::string key;
            if (!(fields >> key) || key != word) continue;
            std::vector<long long> nums;
            for (std::string tok; fields >> tok;) {
                char *end = nullptr;
                long long n = strtoll(tok.c_str(), &end, 0);
                if (end == tok.c_str() || *end) break;
                nums.push_back(n);
            }
            if (nums.size() < match.size() + 1) continue;
            bool same = true;
            for (size_t k = 0; k < match.size(); k++) same = same && nums[k] == match[k];
            if (!same) continue;
            if (values) *values = nums;
            return static_cast<int>(i);
        }
        return -1;
    }
};

// True when a "fail" line makes this call fail (its count is then lowered).
bool TakeFailure(EmulationFile &file, unsigned long request)
{
    std::vector<long long> v;
    const int at = file.Find("fail", {static_cast<long long>(request)}, &v);
    if (at < 0 || v[1] <= 0) return false;
    char line[64];
    snprintf(line, sizeof line, "fail %#lx %lld", request, v[1] - 1);
    file.lines[static_cast<size_t>(at)] = line;
    file.Store();
    return true;
}

int Fail(int err)
{
    errno = err;
    return -1;
}

int Emulate(int fd, unsigned long request, void *arg)
{
    std::string path = PathOf(fd);
    if (path.empty()) return Fail(ENOTTY);
    LogRequest(path, request, arg);
    EmulationFile file{fd, {}};
    if (!file.Load()) return Fail(EIO);
    if (TakeFailure(file, request)) return Fail(EIO);
    std::vector<long long> v;
    switch (request) {
    case kBiosEboxSupport: {
        if (!arg || file.Find("support", {}, &v) < 0) return Fail(ENOTTY);
        const int answer = static_cast<int>(v[0]);
        memcpy(arg, &answer, sizeof answer);
        return 0;
    }
    case kBiosEupCheck:
        if (file.Find("eup", {}, &v) < 0) return Fail(ENOTTY);
        return static_cast<int>(v[0]);
    case kBiosSuperIoRead: {
        if (!arg) return Fail(EFAULT);
        auto *sio = static_cast<BiosSuperIo *>(arg);
        if (file.Find("superio", {sio->ldn, sio->reg}, &v) < 0) return Fail(ENOTTY);
        sio->value = static_cast<uint8_t>(v[2]);
        return 0;
    }
    case kBiosSuperIoWrite: {
        if (!arg) return Fail(EFAULT);
        const auto *sio = static_cast<const BiosSuperIo *>(arg);
        char line[64];
        snprintf(line, sizeof line, "superio %u %#x %#04x", sio->ldn, sio->reg, sio->value);
        const int at = file.Find("superio", {sio->ldn, sio->reg}, nullptr);
        if (at < 0) file.lines.push_back(line);
        else file.lines[static_cast<size_t>(at)] = line;
        return file.Store() ? 0 : Fail(EIO);
    }
    case kBiosPowerOnLoad: {
        if (!arg) return Fail(EFAULT);
        const std::string kept = path + ".poweron";
        int out = open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) return Fail(EIO);
        const bool ok = vemo::WriteFull(out, arg, _IOC_SIZE(request));
        close(out);
        return ok ? 0 : Fail(EIO);
    }
    case kBiosEvent:
        return arg ? 0 : Fail(EFAULT);
    default:
        return Fail(ENOTTY);
    }
}

}  // namespace

int BiosDeviceRequest(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) return Emulate(fd, request, arg);
    return ioctl(fd, request, arg);
}

}  // namespace vemo::platform

/*
 * Writes a command word to a GPIO path and reads a value back, choosing the method by filesystem.
 * On sysfs it talks to the kernel's node. Elsewhere the path is a log of written words, and a read
 * looks up the last non-empty line in a sibling ".answers" file, so a write has to come before the
 * read.
 */
#include "platform/pm_gpio.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vlibc_file.h"

namespace vemo::platform {
namespace {

bool IsSysfs(const char *path)
{
    struct statfs sfs;
    return statfs(path, &sfs) == 0 && static_cast<unsigned long>(sfs.f_type) == SYSFS_MAGIC;
}

// Accepts only text that is hex to its last character, with or without 0x: "0x1f" and "1f" both
// give 31, "1fz" fails. On failure *out is unchanged.
bool ParseHex(const std::string &text, unsigned long *out)
{
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text.c_str(), &end, 16);
    if (errno != 0 || !end || *end != '\0') return false;
    *out = v;
    return true;
}

// The emulation's answer to the last word written to it.
int EmulatedRead(const char *path, char *value, size_t size)
{
    std::ifstream words(path);
    std::string line, last;
    while (std::getline(words, line))
        if (!line.empty()) last = line;
    unsigned long word;
    if (!ParseHex(last, &word)) {
        errno = ENOENT;
        return -1;
    }
    std::ifstream answers(std::string(path) + ".answers");
    while (std::getline(answers, line)) {
        std::istringstream fields(line);
        std::string w, v;
        unsigned long key, answer;
        // A line pairs a word with its answer, both hex. Malformed lines are skipped and the first
        // match wins: "0x10 0x2A" answers word 16 with "2a".
        if (!(fields >> w >> v) || !ParseHex(w, &key) || !ParseHex(v, &answer) || key != word) continue;
        int n = snprintf(value, size, "%lx", answer);
        if (n < 0 || static_cast<size_t>(n) >= size) {
            errno = ENOBUFS;
            return -1;
        }
        return 0;
    }
    errno = ENOENT;
    return -1;
}

}  // namespace

int PmGpioWrite(const char *path, unsigned int word)
{
    char text[32];
    bool sysfs = IsSysfs(path);
    int len = snprintf(text, sizeof text, sysfs ? "0x%x" : "0x%x\n", word);
    // Appending keeps the newest word last, where EmulatedRead looks for it. Without O_CREAT the
    // file must already exist.
    int fd = open(path, sysfs ? (O_WRONLY | O_CLOEXEC) : (O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd < 0) return -1;
    ssize_t n = write(fd, text, static_cast<size_t>(len));
    int err = errno;
    close(fd);
    if (n <= 0) {
        errno = n < 0 ? err : EIO;
        return -1;
    }
    return 0;
}

int PmGpioRead(const char *path, char *value, size_t size)
{
    if (!IsSysfs(path)) return EmulatedRead(path, value, size);
    int n = VLIBCFileGetKeyValue(path, "gpio", value, size, 0);
    if (n > 1) return 0;
    errno = n < 0 ? ENOBUFS : ENOENT;
    return -1;
}

}  // namespace vemo::platform

#include "platform/md_device.h"

#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "private/vemo_number.h"

namespace vemo::platform {
namespace {

constexpr size_t kSysfsTextMax = 4096;

// What the reading alive on this thread found: each file read, each
// pattern listed and each folder looked for, as its first ask found it.
struct Reading {
    struct File {
        std::string path;
        int openErr;  // 0: opened
        ssize_t got;
        int readErr;
        std::string bytes;
    };
    struct Listing {
        std::string pattern;
        int rc, err;
        std::vector<std::string> paths;
    };
    struct Folder {
        std::string path;
        bool found;
    };
    std::vector<File> files;
    std::vector<Listing> listings;
    std::vector<Folder> folders;
    // The descriptor the answers were asked on and its status.
    int nodeFd = -1;
    struct stat node {};
};

thread_local Reading *t_reading = nullptr;

// Keeps what an ask found in the reading; a reading that cannot grow
// keeps nothing more (the next ask reads anew).
template <class T, class E>
void Remember(std::vector<T> &list, E &&entry)
{
    try {
        list.push_back(std::forward<E>(entry));
    } catch (...) {
    }
}

// Whether the folder exists, looked for once per reading.
bool FolderFound(const std::string &path)
{
    if (t_reading)
        for (const Reading::Folder &f : t_reading->folders)
            if (f.path == path) return f.found;
    struct stat st;
    const bool found = stat(path.c_str(), &st) == 0;
    if (t_reading) Remember(t_reading->folders, Reading::Folder{path, found});
    return found;
}

constexpr unsigned long kMdArrayStatus = _IOR(9, 0x61, int32_t);
constexpr unsigned long kMdSyncStatus = _IOR(9, 0x60, uint64_t[3]);
static_assert(kMdArrayStatus == 0x80040961UL && kMdSyncStatus == 0x80180960UL);
static_assert(sizeof(mdu_array_info_t) == sizeof(MdArrayInfo));

// Whether the descriptor is an md node; its status in *st (zeroed when
// fstat fails).
bool IsMdNode(int fd, struct stat *st)
{
    if (t_reading && t_reading->nodeFd == fd && fd >= 0) {
        *st = t_reading->node;
    } else if (fstat(fd, st) != 0) {
        memset(st, 0, sizeof *st);
        return false;
    } else if (t_reading) {
        t_reading->nodeFd = fd;
        t_reading->node = *st;
    }
    return S_ISBLK(st->st_mode) && major(st->st_rdev) == MD_MAJOR;
}

// "/sys/block/mdN" for the name the descriptor was opened under, or "".
// The calls of one reader on one open node (a record of an array asks
// several) look the name up once: the descriptor, the file and its change
// time stand for it until any differs (a rename or a new file changes them).
std::string SysDir(int fd, const struct stat &node)
{
    struct Last {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        struct timespec ctime {};
        std::string dir;
    };
    thread_local Last last;
    if (node.st_ino != 0 && last.fd == fd && last.dev == node.st_dev && last.ino == node.st_ino &&
        last.ctime.tv_sec == node.st_ctim.tv_sec && last.ctime.tv_nsec == node.st_ctim.tv_nsec)
        return last.dir;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    int num = -1;
    char tail = 0;
    if (sscanf(base, "md%d%c", &num, &tail) != 1 || num < 0) return "";
    last = Last{fd, node.st_dev, node.st_ino, node.st_ctim, "/sys/block/md" + std::to_string(num)};
    return last.dir;
}

bool ReadLine(const std::string &path, std::string &line)
{
    char buf[kSysfsTextMax];
    ssize_t n = 0;
    if (MdSysfsRead(path.c_str(), buf, sizeof buf, &n) != 0 || n <= 0) return false;
    const char *nl = static_cast<const char *>(memchr(buf, '\n', static_cast<size_t>(n)));
    line.assign(buf, nl ? static_cast<size_t>(nl - buf) : static_cast<size_t>(n));
    return true;
}

bool ReadNumber(const std::string &path, long long &value)
{
    std::string line;
    if (!ReadLine(path, line)) return false;
    char *end = nullptr;
    errno = 0;
    value = strtoll(line.c_str(), &end, 10);
    return end != line.c_str() && errno == 0;
}

// The sysfs directory of the array, or "" with errno ENODEV.
std::string ArrayDir(int fd, const struct stat &node)
{
    std::string dir = SysDir(fd, node);
    if (dir.empty() || !FolderFound(dir + "/md")) {
        errno = ENODEV;
        return "";
    }
    return dir;
}

int LevelNumber(const std::string &level)
{
    if (level == "linear") return -1;
    if (level.rfind("raid", 0) == 0) return vemo::LeadingSignedInt(level.c_str() + 4);
    return -1000;  // not a level the driver has
}

}  // namespace

MdSysfsReading::MdSysfsReading() : owner_(false)
{
    if (t_reading) return;
    t_reading = new (std::nothrow) Reading;
    owner_ = t_reading != nullptr;
}

MdSysfsReading::~MdSysfsReading()
{
    if (!owner_) return;
    delete t_reading;
    t_reading = nullptr;
}

int MdSysfsRead(const char *path, char *buf, size_t max, ssize_t *got)
{
    if (!path || !got || (max > 0 && !buf)) {
        errno = EINVAL;
        return -1;
    }
    max = std::min(max, kSysfsTextMax);
    const Reading::File *seen = nullptr;
    if (t_reading)
        for (const Reading::File &f : t_reading->files)
            if (f.path == path) seen = &f;
    Reading::File fresh{};
    if (!seen) {
        char text[kSysfsTextMax];
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fresh.openErr = errno;
        } else {
            // Within a reading the whole text is kept for the later asks.
            const size_t want = t_reading ? sizeof text : max;
            if (want > 0) {
                do fresh.got = read(fd, text, want);
                while (fresh.got < 0 && errno == EINTR);
            }
            fresh.readErr = fresh.got < 0 ? errno : 0;
            close(fd);
            if (fresh.got > 0) fresh.bytes.assign(text, static_cast<size_t>(fresh.got));
        }
        seen = &fresh;
    }
    const int openErr = seen->openErr, readErr = seen->readErr;
    ssize_t n = seen->got;
    if (n > 0) {
        n = std::min(n, static_cast<ssize_t>(max));
        memcpy(buf, seen->bytes.data(), static_cast<size_t>(n));
    }
    if (seen == &fresh && t_reading) {
        fresh.path = path;
        Remember(t_reading->files, std::move(fresh));
    }
    if (openErr != 0) {
        errno = openErr;
        return -1;
    }
    *got = n;
    if (n < 0) errno = readErr;
    return 0;
}

int MdSysfsGlob(const std::string &pattern, std::vector<std::string> &paths)
{
    paths.clear();
    if (t_reading)
        for (const Reading::Listing &l : t_reading->listings)
            if (l.pattern == pattern) {
                try {
                    paths = l.paths;
                } catch (...) {
                    errno = ENOMEM;
                    return GLOB_NOSPACE;
                }
                errno = l.err;
                return l.rc;
            }
    Reading::Listing fresh{pattern, 0, 0, {}};
    glob_t g{};
    fresh.rc = glob(pattern.c_str(), 0, nullptr, &g);
    fresh.err = errno;
    try {
        if (fresh.rc == 0) fresh.paths.assign(g.gl_pathv, g.gl_pathv + g.gl_pathc);
        paths = fresh.paths;
    } catch (...) {
        globfree(&g);
        errno = ENOMEM;
        return GLOB_NOSPACE;
    }
    globfree(&g);
    const int rc = fresh.rc, err = fresh.err;
    if (t_reading) Remember(t_reading->listings, std::move(fresh));
    errno = err;
    return rc;
}

int MdDeviceNumbers(int fd, unsigned *maj, unsigned *min)
{
    struct stat st;
    if (!maj || !min || fstat(fd, &st) != 0) return -1;
    if (S_ISBLK(st.st_mode) && major(st.st_rdev) == MD_MAJOR) {
        *maj = major(st.st_rdev);
        *min = minor(st.st_rdev);
        return 0;
    }
    std::string dir = SysDir(fd, st);
    if (dir.empty()) {
        *maj = major(st.st_rdev);
        *min = minor(st.st_rdev);
        return 0;
    }
    *maj = MD_MAJOR;
    *min = static_cast<unsigned>(vemo::LeadingSignedInt(dir.c_str() + strlen("/sys/block/md")));
    return 0;
}

int MdGetArrayInfo(int fd, MdArrayInfo *info)
{
    if (!info) {
        errno = EINVAL;
        return -1;
    }
    struct stat node;
    if (IsMdNode(fd, &node)) return ioctl(fd, GET_ARRAY_INFO, info->words);
    std::string dir = ArrayDir(fd, node);
    if (dir.empty()) return -1;
    mdu_array_info_t a{};
    std::string text;
    if (ReadLine(dir + "/md/metadata_version", text)) {
        int maj = 0, min = 0;
        if (sscanf(text.c_str(), "%d.%d", &maj, &min) == 2) {
            a.major_version = maj;
            a.minor_version = min;
        }
    }
    if (ReadLine(dir + "/md/level", text)) a.level = LevelNumber(text);
    long long v = 0;
    if (ReadNumber(dir + "/md/raid_disks", v)) a.raid_disks = static_cast<int>(v);
    if (ReadNumber(dir + "/md/component_size", v)) a.size = v > 0x7FFFFFFFLL ? -1 : static_cast<int>(v);
    std::vector<std::string> members;
    if (MdSysfsGlob(dir + "/md/dev-*", members) == 0) {
        for (const std::string &member : members) {
            std::string state;
            ReadLine(member + "/state", state);
            ++a.nr_disks;
            if (state.find("faulty") != std::string::npos) ++a.failed_disks;
            else if (state.find("in_sync") != std::string::npos) ++a.active_disks;
            else if (state.find("spare") != std::string::npos) ++a.spare_disks;
        }
    }
    a.working_disks = a.active_disks + a.spare_disks;
    memcpy(info->words, &a, sizeof a);
    return 0;
}

int MdGetSize64(int fd, uint64_t *bytes)
{
    if (!bytes) {
        errno = EINVAL;
        return -1;
    }
    struct stat node;
    if (IsMdNode(fd, &node)) return ioctl(fd, BLKGETSIZE64, bytes);
    std::string dir = ArrayDir(fd, node);
    long long sectors = 0;
    if (dir.empty()) return -1;
    if (!ReadNumber(dir + "/size", sectors) || sectors < 0) {
        errno = EIO;
        return -1;
    }
    *bytes = static_cast<uint64_t>(sectors) * 512u;
    return 0;
}

int MdGetArrayStatus(int fd, int32_t *status)
{
    if (!status) {
        errno = EINVAL;
        return -1;
    }
    struct stat node;
    if (IsMdNode(fd, &node)) {
        if (ioctl(fd, kMdArrayStatus, status) == 0) return 0;
        if (errno != ENOTTY && errno != EINVAL) return -1;
    }
    std::string dir = ArrayDir(fd, node);
    if (dir.empty()) return -1;
    std::string state;
    ReadLine(dir + "/md/array_state", state);
    long long degraded = 0;
    ReadNumber(dir + "/md/degraded", degraded);
    if (state.rfind("inactive", 0) == 0 || state.rfind("clear", 0) == 0 || state.rfind("broken", 0) == 0) *status = 2;
    else *status = degraded > 0 ? 1 : 0;
    return 0;
}

int MdGetSyncStatus(int fd, uint64_t answer[3])
{
    if (!answer) {
        errno = EINVAL;
        return -1;
    }
    struct stat node;
    if (IsMdNode(fd, &node)) {
        if (ioctl(fd, kMdSyncStatus, answer) == 0) return 0;
        if (errno != ENOTTY && errno != EINVAL) return -1;
    }
    std::string dir = ArrayDir(fd, node);
    if (dir.empty()) return -1;
    answer[0] = answer[1] = answer[2] = 0;
    std::string action, completed;
    ReadLine(dir + "/md/sync_action", action);
    if (action.empty() || action == "idle" || action == "frozen") return 0;
    unsigned long long done = 0, total = 0;
    if (ReadLine(dir + "/md/sync_completed", completed) &&
        sscanf(completed.c_str(), "%llu / %llu", &done, &total) == 2) {
        answer[0] = 1;
        answer[1] = done;
        answer[2] = total;
    }
    return 0;
}

}  // namespace vemo::platform

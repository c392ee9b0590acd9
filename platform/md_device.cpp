#include "platform/md_device.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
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

#include "platform/block_device.h"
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
        int fd;  // the open folder, or -1
        bool listed;
    };
    std::vector<File> files;  // an array's record reads about ten
    std::vector<Listing> listings;
    std::vector<Folder> folders;
    // The descriptor the answers were asked on and its status.
    int nodeFd = -1;
    struct stat node {};
    // The descriptor opened under a name known not to be a link, and the
    // sysfs folder that name gives.
    int namedFd = -1;
    std::string namedDir;

    Reading() = default;
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;
    ~Reading()
    {
        for (const Folder &f : folders)
            if (f.fd >= 0) close(f.fd);
    }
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

// The folder as the reading alive on this thread found it, looked for
// once: within a reading it is opened (and stays open), and only a folder
// that cannot be opened is looked for by name. NULL without a reading, or
// when the reading cannot keep it.
Reading::Folder *KeptFolder(const std::string &path)
{
    if (!t_reading) return nullptr;
    for (Reading::Folder &f : t_reading->folders)
        if (f.path == path) return &f;
    Reading::Folder fresh{path, true, open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), false};
    if (fresh.fd < 0) {
        struct stat st;
        fresh.found = errno != ENOENT && stat(path.c_str(), &st) == 0;
    }
    const size_t before = t_reading->folders.size();
    try {
        t_reading->folders.push_back(fresh);
    } catch (...) {
    }
    if (t_reading->folders.size() == before) {
        if (fresh.fd >= 0) close(fresh.fd);
        return nullptr;
    }
    return &t_reading->folders.back();
}

// Whether the folder exists, looked for once per reading.
bool FolderFound(const std::string &path)
{
    if (const Reading::Folder *f = KeptFolder(path)) return f->found;
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A sysfs file opened for reading: from an open folder of the reading when
// it lies below one.
int OpenSysfsFile(const char *path)
{
    if (t_reading) {
        const size_t len = strlen(path);
        for (const Reading::Folder &f : t_reading->folders) {
            const size_t n = f.path.size();
            if (f.fd >= 0 && len > n + 1 && path[n] == '/' && f.path.compare(0, n, path, n) == 0)
                return openat(f.fd, path + n + 1, O_RDONLY | O_CLOEXEC);
        }
    }
    return open(path, O_RDONLY | O_CLOEXEC);
}

// glob(3) of a pattern "FOLDER/NAME-PATTERN" whose folder has no pattern
// characters (nor "//"), answered from the folder the reading keeps open: the entries
// fnmatch takes as glob takes them (a leading dot only matched by a dot),
// as paths sorted by strcoll as glob sorts them. False when that does not
// apply (no reading, another kind of pattern, the folder not open), for
// glob(3) to answer.
bool ListKeptFolder(const std::string &pattern, int *rc, std::vector<std::string> &paths)
{
    const size_t slash = pattern.rfind('/');
    if (!t_reading || slash == std::string::npos || slash == 0 || slash + 1 == pattern.size() ||
        pattern[slash - 1] == '/' || pattern.find_first_of("*?[\\") < slash)
        return false;
    const std::string dir = pattern.substr(0, slash), name = pattern.substr(slash + 1);
    Reading::Folder *kept = KeptFolder(dir);
    if (!kept || kept->fd < 0) return false;
    Reading::Folder &f = *kept;
    if (f.listed && lseek(f.fd, 0, SEEK_SET) != 0) return false;
    f.listed = true;
    paths.clear();
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        const ssize_t got = getdents64(f.fd, buf, sizeof buf);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const struct dirent64 *>(buf + at);
            at += e->d_reclen;
            // A pattern that begins with a plain character takes only
            // names that begin with it.
            if (!strchr("*?[\\", name[0]) && e->d_name[0] != name[0]) continue;
            if (fnmatch(name.c_str(), e->d_name, FNM_PERIOD) == 0) paths.push_back(dir + "/" + e->d_name);
        }
    }
    // glob's sort keeps the order of the folder between names strcoll
    // finds equal.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string &a, const std::string &b) { return strcoll(a.c_str(), b.c_str()) < 0; });
    *rc = paths.empty() ? GLOB_NOMATCH : 0;
    return true;
}

constexpr unsigned long kMdArrayStatus = _IOR(9, 0x61, int32_t);
constexpr unsigned long kMdSyncStatus = _IOR(9, 0x60, uint64_t[3]);
static_assert(kMdArrayStatus == 0x80040961UL && kMdSyncStatus == 0x80180960UL);
static_assert(sizeof(mdu_array_info_t) == sizeof(MdArrayInfo));

// The status of the descriptor the answers are asked on, taken once per
// reading; false (and *st zeroed) when fstat fails.
bool NodeStatus(int fd, struct stat *st)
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
    return true;
}

// Whether the descriptor is an md node; its status in *st (zeroed when
// fstat fails).
bool IsMdNode(int fd, struct stat *st)
{
    return NodeStatus(fd, st) && S_ISBLK(st->st_mode) && major(st->st_rdev) == MD_MAJOR;
}

// "/sys/block/mdN" for a node name ending in "mdN", or "".
std::string SysDirOf(const char *path)
{
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    int num = -1;
    // "md" and up to nine digits read directly, anything else by sscanf.
    size_t digits = 0;
    if (base[0] == 'm' && base[1] == 'd')
        while (digits <= 9 && base[2 + digits] >= '0' && base[2 + digits] <= '9') ++digits;
    if (digits >= 1 && digits <= 9 && base[2 + digits] == '\0') {
        num = vemo::LeadingSignedInt(base + 2);
    } else {
        char tail = 0;
        if (sscanf(base, "md%d%c", &num, &tail) != 1 || num < 0) return "";
    }
    return "/sys/block/md" + std::to_string(num);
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
    if (t_reading && t_reading->namedFd == fd && fd >= 0) return t_reading->namedDir;
    thread_local Last last;
    if (node.st_ino != 0 && last.fd == fd && last.dev == node.st_dev && last.ino == node.st_ino &&
        last.ctime.tv_sec == node.st_ctim.tv_sec && last.ctime.tv_nsec == node.st_ctim.tv_nsec)
        return last.dir;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    std::string dir = SysDirOf(path);
    if (dir.empty()) return "";
    last = Last{fd, node.st_dev, node.st_ino, node.st_ctim, std::move(dir)};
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
    try {
        if (t_reading) t_reading->files.reserve(10);
    } catch (...) {
    }
}

void MdSysfsNodeOpened(int fd, const char *path)
{
    if (!t_reading || fd < 0 || !path) return;
    // A name that does not end in "mdN" (".", "..", a trailing slash) is
    // left to the kernel's answer.
    try {
        std::string dir = SysDirOf(path);
        if (dir.empty()) return;
        t_reading->namedDir = std::move(dir);
        t_reading->namedFd = fd;
    } catch (...) {
    }
}

int MdNodeSize64(int fd, uint64_t *bytes)
{
    struct stat st;
    if (!NodeStatus(fd, &st)) return -1;
    return BlockDeviceSize64(fd, st, bytes);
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
        const int fd = OpenSysfsFile(path);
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
    try {
        if (ListKeptFolder(pattern, &fresh.rc, fresh.paths)) {
            fresh.err = errno;
            paths = fresh.paths;
            const int rc = fresh.rc, err = fresh.err;
            Remember(t_reading->listings, std::move(fresh));
            errno = err;
            return rc;
        }
    } catch (...) {
        paths.clear();
        errno = ENOMEM;
        return GLOB_NOSPACE;
    }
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

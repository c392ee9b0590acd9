// The folders of stopped cache rebuilds, found by their lock and removed.
#include "private/vemo_stopped_rebuilds.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"

namespace vemo {
namespace {

// Whether the process whose pid leads `rest` (digits up to a '.') is alive.
bool MakerAlive(const char *rest)
{
    long pid = 0;
    const char *p = rest;
    // Stops once the number is too large for a pid; the range test below then refuses it.
    for (; *p >= '0' && *p <= '9' && pid <= 0x7fffffff; p++) pid = pid * 10 + (*p - '0');
    if (p == rest || *p != '.' || pid <= 0 || pid > 0x7fffffff) return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists under
    // another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

// The lock lasts as long as the returned descriptor stays open, so it also goes when the holding
// process dies. RemoveStoppedRebuilds tests the same lock.
UniqueFd HoldRebuildFolder(const char *path)
{
    UniqueFd fd(DirOpenNoFollow(path));
    if (fd.valid()) flock(fd.get(), LOCK_EX | LOCK_NB);
    return fd;
}

void RemoveStoppedRebuilds(const std::string &dir, const std::string &prefix)
{
    UniqueFd top(DirOpenNoFollow(dir.c_str()));
    if (!top.valid()) return;
    // closedir will close the descriptor given to fdopendir, so the scan gets a copy and top stays
    // usable for openat and unlinkat.
    int scan = fcntl(top.get(), F_DUPFD_CLOEXEC, 0);
    DIR *d = scan >= 0 ? fdopendir(scan) : nullptr;
    if (!d) {
        if (scan >= 0) close(scan);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0 || MakerAlive(e->d_name + prefix.size())) continue;
        UniqueFd fd(openat(top.get(), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        // Leaves alone folders of other users and those open to group or others.
        if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) continue;
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a rebuild at work
        int inner = fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
        DIR *in = inner >= 0 ? fdopendir(inner) : nullptr;
        if (!in) {
            if (inner >= 0) close(inner);
            continue;
        }
        while (struct dirent *f = readdir(in))
            if (strcmp(f->d_name, ".") != 0 && strcmp(f->d_name, "..") != 0) unlinkat(fd.get(), f->d_name, 0);
        // Closes only the copy: fd shares the lock and keeps it until the folder has been removed.
        closedir(in);
        // Fails if anything is left inside, such as a subfolder, which the loop above does not
        // remove.
        if (unlinkat(top.get(), e->d_name, AT_REMOVEDIR) == 0)
            VEMO_LOG("removed %s/%s, left by a rebuild that was stopped", dir.c_str(), e->d_name);
    }
    closedir(d);
}

}  // namespace vemo

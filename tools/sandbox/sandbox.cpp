/*
 * Moves the calling process into a private copy of the machine: new mount, IPC, UTS and PID
 * namespaces, with an overlay over / whose writes land on a tmpfs. EnterSandbox comes first; the
 * functions that add devices, mounts or a network check the flag it sets and refuse with EPERM
 * without it. Kept directories are bind mounts of the real ones, so writes there do reach the
 * machine. Failures come back as false, with a text built from errno in `why`.
 */
#include "sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vemo::sandbox {
namespace {

bool g_in_sandbox = false;

// Reads errno, so it must follow the failing call directly; a caller with no failed system call
// sets errno itself first.
bool Fail(std::string *why, const std::string &what)
{
    if (why) *why = what + ": " + strerror(errno);
    return false;
}

// Makes each prefix in turn. For "/a/b" the search starts past the leading slash, giving "/a" and
// then, when no slash is left, the whole "/a/b". Prefixes that exist already are accepted.
bool MkdirP(const std::string &path, mode_t mode)
{
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        cur = path.substr(0, next);
        if (!cur.empty() && mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
        pos = next;
    }
    return true;
}

struct DevNode {
    const char *name;
    mode_t mode;
    unsigned major_no, minor_no;
};

constexpr DevNode kDevNodes[] = {
    {"null", S_IFCHR | 0666, 1, 3},   {"zero", S_IFCHR | 0666, 1, 5},    {"full", S_IFCHR | 0666, 1, 7},
    {"random", S_IFCHR | 0666, 1, 8}, {"urandom", S_IFCHR | 0666, 1, 9}, {"tty", S_IFCHR | 0666, 5, 0},
};

bool MakeDev(const std::string &root, std::string *why)
{
    std::string dev = root + "/dev";
    // Mounted without MS_NODEV, unlike the other fresh tmpfs mounts, because the device nodes made
    // here must open.
    if (mount("tmpfs", dev.c_str(), "tmpfs", MS_NOSUID, "mode=0755") != 0) return Fail(why, "mount tmpfs on /dev");
    for (const DevNode &n : kDevNodes) {
        std::string p = dev + "/" + n.name;
        if (mknod(p.c_str(), n.mode, makedev(n.major_no, n.minor_no)) != 0) return Fail(why, "mknod " + p);
        // mknod's mode is cut by the umask: under 022, 0666 would become 0644. chmod sets the
        // permission bits in full, with the file type masked off.
        chmod(p.c_str(), n.mode & 07777);
    }
    const char *links[][2] = {{"/proc/self/fd", "fd"},
                              {"/proc/self/fd/0", "stdin"},
                              {"/proc/self/fd/1", "stdout"},
                              {"/proc/self/fd/2", "stderr"},
                              {"pts/ptmx", "ptmx"}};
    for (auto &l : links) {
        std::string p = dev + "/" + l[1];
        if (symlink(l[0], p.c_str()) != 0) return Fail(why, "symlink " + p);
    }
    std::string pts = dev + "/pts", shm = dev + "/shm";
    mkdir(pts.c_str(), 0755);
    mkdir(shm.c_str(), 01777);
    // A devpts instance of its own keeps the sandbox's terminals apart from the machine's. The
    // relative ptmx link above leads to this instance, and ptmxmode makes its ptmx node openable.
    if (mount("devpts", pts.c_str(), "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666,mode=0620") != 0)
        return Fail(why, "mount devpts");
    if (mount("tmpfs", shm.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return Fail(why, "mount /dev/shm");
    return true;
}

// After unshare(CLONE_NEWPID) the caller itself stays outside; its children
// go in. The caller becomes a waiter that mirrors the sandboxed process's
// end; its child is the namespace's init, which reaps every orphan; the
// grandchild (pid 2) returns to go on as the sandboxed process. When the
// outer process is killed (a test time-out), init dies with it and the
// kernel ends everything in the namespace.
int WaitAndMirror(pid_t pid)
{
    int status = 0;
    for (;;) {
        // Waits for any child, not just `pid`: as init, this process also inherits orphans and
        // must reap them until the worker ends.
        pid_t w = waitpid(-1, &status, 0);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return 125;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: an exit with 3 gives 3, a death by SIGKILL (9) gives 137.
    return 128 + WTERMSIG(status);
}

bool EnterPidNamespace(std::string *why)
{
    // Buffered output goes out before the split, since children inherit copies of the buffers and
    // the waiters leave by _exit, which flushes nothing.
    fflush(nullptr);
    pid_t init = fork();
    if (init < 0) return Fail(why, "fork the namespace's init");
    if (init > 0) _exit(WaitAndMirror(init));
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pid_t worker = fork();
    if (worker < 0) _exit(125);
    if (worker > 0) {
        // init: default signal actions do not apply to it, so it only waits.
        _exit(WaitAndMirror(worker));
    }
    // Set again because fork clears the parent-death signal in the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return true;
}

}  // namespace

bool InSandbox() { return g_in_sandbox; }

// On success the caller goes on in a different process, the grandchild: a pid saved earlier no
// longer names it, and only the calling thread comes along. A second call returns true at once and
// ignores its `keep`.
bool EnterSandbox(const std::vector<std::string> &keep, std::string *why)
{
    if (g_in_sandbox) return true;
    if (geteuid() != 0) {
        errno = EPERM;
        return Fail(why, "the sandbox needs root");
    }

    if (unshare(CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWPID) != 0) return Fail(why, "unshare");
    if (!EnterPidNamespace(why)) return false;
    // Without this, mounts made below could propagate back to the machine through shared mount
    // points.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Fail(why, "make mounts private");

    // Directories that must stay visible, opened in this namespace before
    // /tmp is covered, deepest last so that a nested one is bound over its
    // parent's bind.
    std::vector<std::pair<std::string, int>> kept;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return Fail(why, "getcwd");
    std::vector<std::string> wanted = keep;
    wanted.push_back(cwd);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir(exe);
        wanted.push_back(dir.substr(0, dir.rfind('/')));
    }
    for (const std::string &w : wanted) {
        char real[PATH_MAX];
        // Paths that do not resolve are skipped. So is "/", whose bind would cover the overlay
        // with the real root.
        if (w.empty() || !realpath(w.c_str(), real) || strcmp(real, "/") == 0) continue;
        std::string r(real);
        bool dup = std::any_of(kept.begin(), kept.end(), [&](auto &k) { return k.first == r; });
        if (dup) continue;
        int fd = open(real, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Fail(why, "open " + r);
        kept.emplace_back(r, fd);
    }
    // A parent's path is shorter than its child's, so "/src" is bound before "/src/build"; the
    // other way round the parent would hide the child.
    std::sort(kept.begin(), kept.end(), [](auto &a, auto &b) { return a.first.size() < b.first.size(); });

    // The staging area lives on a tmpfs over /tmp of this namespace only.
    const std::string stage = "/tmp";
    if (mount("vemo-sandbox", stage.c_str(), "tmpfs", 0, "mode=0700") != 0) return Fail(why, "mount staging tmpfs");
    const std::string upper = stage + "/upper", work = stage + "/work", root = stage + "/root";
    for (const std::string *d : {&upper, &work, &root})
        if (mkdir(d->c_str(), 0755) != 0) return Fail(why, "mkdir " + *d);
    // An overlay needs upperdir and workdir on one filesystem, here the staging tmpfs. It does not
    // take in filesystems mounted below /, so /dev, /proc, /sys and /run are set up separately.
    std::string opts = "lowerdir=/,upperdir=" + upper + ",workdir=" + work;
    if (mount("vemo-root", root.c_str(), "overlay", 0, opts.c_str()) != 0) return Fail(why, "mount overlay over /");

    auto fresh_tmpfs = [&](const char *where, const char *mode) {
        std::string p = root + where;
        MkdirP(p, 0755);
        std::string o = std::string("mode=") + mode;
        return mount("tmpfs", p.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, o.c_str()) == 0;
    };
    if (!fresh_tmpfs("/tmp", "1777")) return Fail(why, "mount /tmp");
    if (!fresh_tmpfs("/run", "0755")) return Fail(why, "mount /run");
    // Marks a copy of the machine for the platform layer: interfaces that are
    // global to the machine (the kernel's time zone) go to files below it.
    if (!MkdirP(root + "/run/vemo_platform", 0755)) return Fail(why, "mkdir /run/vemo_platform");
    if (!MakeDev(root, why)) return false;
    std::string proc = root + "/proc";
    // Shows the PID namespace of the process that mounts it, so this has to come after
    // EnterPidNamespace.
    if (mount("proc", proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Fail(why, "mount /proc");
    if (!fresh_tmpfs("/sys", "0755")) return Fail(why, "mount /sys");

    // Runs after the fresh mounts, which would otherwise cover a kept directory below /tmp or
    // /run.
    for (auto &[path, fd] : kept) {
        std::string target = root + path;
        if (!MkdirP(target, 0755)) return Fail(why, "mkdir " + target);
        // Binds through the descriptor because the path may no longer lead there: a directory
        // below /tmp is hidden by the staging tmpfs, while its descriptor still refers to it.
        std::string src = "/proc/self/fd/" + std::to_string(fd);
        if (mount(src.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return Fail(why, "bind " + path);
        close(fd);
    }

    // Entering the new root before chroot(".") leaves no working directory outside it.
    if (chdir(root.c_str()) != 0 || chroot(".") != 0) return Fail(why, "chroot");
    if (chdir(cwd) != 0 && chdir("/") != 0) return Fail(why, "chdir");
    sethostname("vemo-sandbox", 12);
    g_in_sandbox = true;
    return true;
}

// Makes only the nodes; loop devices belong to the kernel and are shared with the machine.
// Existing nodes are accepted, so the call can be repeated.
bool AddLoopDevices(std::string *why)
{
    if (!g_in_sandbox) {
        errno = EPERM;
        return Fail(why, "loop devices only inside the sandbox");
    }
    if (mknod("/dev/loop-control", S_IFCHR | 0660, makedev(10, 237)) != 0 && errno != EEXIST)
        return Fail(why, "mknod /dev/loop-control");
    for (int i = 0; i < 256; i++) {
        std::string p = "/dev/loop" + std::to_string(i);
        if (mknod(p.c_str(), S_IFBLK | 0660, makedev(7, i)) != 0 && errno != EEXIST) return Fail(why, "mknod " + p);
    }
    return true;
}

bool AddFuseDevice(std::string *why)
{
    if (!g_in_sandbox) {
        errno = EPERM;
        return Fail(why, "fuse device only inside the sandbox");
    }
    if (mknod("/dev/fuse", S_IFCHR | 0666, makedev(10, 229)) != 0 && errno != EEXIST)
        return Fail(why, "mknod /dev/fuse");
    return true;
}

bool MountRealSysfs(std::string *why)
{
    if (!g_in_sandbox) {
        errno = EPERM;
        return Fail(why, "sysfs only inside the sandbox");
    }
    // Takes away the empty tmpfs from EnterSandbox, or the sysfs of an earlier call. The new sysfs
    // shows the network interfaces of the namespace current at this mount, so its order against
    // EnterLoopbackNetns matters.
    umount2("/sys", MNT_DETACH);
    if (mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Fail(why, "mount sysfs");
    return true;
}

bool MountTmpfs(const std::string &path, unsigned long long size_bytes, const std::string &source, std::string *why)
{
    if (!g_in_sandbox) {
        errno = EPERM;
        return Fail(why, "tmpfs mounts only inside the sandbox");
    }
    if (!MkdirP(path, 0755)) return Fail(why, "mkdir " + path);
    std::string opts = "mode=0755";
    // A size of 0 leaves the option out, and tmpfs then applies its own default limit.
    if (size_bytes) opts += ",size=" + std::to_string(size_bytes);
    const char *src = source.empty() ? "tmpfs" : source.c_str();
    if (mount(src, path.c_str(), "tmpfs", 0, opts.c_str()) != 0) return Fail(why, "mount tmpfs on " + path);
    return true;
}

bool EnterLoopbackNetns(std::string *why)
{
    if (!g_in_sandbox) {
        errno = EPERM;
        return Fail(why, "network namespaces only inside the sandbox");
    }
    if (unshare(CLONE_NEWNET) != 0) return Fail(why, "unshare network");
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail(why, "socket");
    struct ifreq ifr = {};
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        // Adds to the flags just read, so that the others stay as they were.
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        ok = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    // close may change errno, which Fail still has to report.
    int saved = errno;
    close(s);
    errno = saved;
    return ok ? true : Fail(why, "bring up lo");
}

}  // namespace vemo::sandbox

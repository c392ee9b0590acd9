/*
 * Runs a call as root while an unprivileged user swaps the names on its paths for links, FIFOs or
 * hard links, and counts what went wrong. RunAdversary makes one run without the user, then one
 * with the attack standing at each name the user can replace, then racing runs against a loop that
 * plants and restores. A run is a setup, a forked call under a time bound and a check of the
 * canary trees, which are compared with a snapshot from their making and whose marker is searched
 * for under the watched roots. A changed tree is rebuilt before the next run, and AdversaryTable
 * prints the resulting rows.
 */
#include "adversary.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "testkit.h"

namespace vemo::test {

namespace {

// ---- the canary -------------------------------------------------------------

// A POSIX ACL in the kernel's attribute form: entries of tag, permission
// and id after the version.
std::string AclValue(const std::vector<std::array<uint32_t, 3>> &entries)
{
    std::string v;
    auto put32 = [&](uint32_t x) { v.append(reinterpret_cast<const char *>(&x), 4); };
    auto put16 = [&](uint16_t x) { v.append(reinterpret_cast<const char *>(&x), 2); };
    // The version, 4 bytes, then 8 bytes an entry: the five entries of the canary's file make 4 +
    // 5 * 8 = 44.
    put32(2);
    for (const auto &e : entries) {
        put16(static_cast<uint16_t>(e[0]));
        put16(static_cast<uint16_t>(e[1]));
        put32(e[2]);
    }
    return v;
}

constexpr uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
// Fills the id field of entries that name no particular user.
constexpr uint32_t kNoId = 0xffffffffu;

void SetAttr(const std::string &path, const char *name, const std::string &value)
{
    if (lsetxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
        ADD_FAILURE() << "setxattr " << name << " on " << path << ": " << strerror(errno);
}

// Keeps binary values on one line of the snapshot, since Changes compares line by line. The
// unsigned char matters: a negative char would index outside the digits.
std::string Hex(const std::string &s)
{
    static const char k[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

// Errors become text instead of failing, so an attribute list that can no longer be read shows up
// as a difference. The names are sorted because the kernel promises no order. A value that cannot
// be read, or is over 4096 bytes, shows as "?".
std::string Attributes(const std::string &path)
{
    char names[4096];
    const ssize_t n = llistxattr(path.c_str(), names, sizeof names);
    if (n < 0) return "attributes: " + std::string(strerror(errno));
    std::vector<std::string> list;
    // The names lie back to back, each ended by a NUL: "user.a" and "user.b" fill 14 bytes, and
    // `at` goes 0, 7, 14.
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(strlen(names + at)) + 1) list.push_back(names + at);
    std::sort(list.begin(), list.end());
    std::string out;
    for (const auto &name : list) {
        char value[4096];
        const ssize_t len = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        out += " " + name + "=" + (len < 0 ? "?" : Hex(std::string(value, static_cast<size_t>(len))));
    }
    return out;
}

// Reads a regular file without following a link or waiting on a FIFO.
std::string ReadRegular(const std::string &path, size_t limit)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string out;
    // The limit is tested before a read, not within it, so the result can run over it by up to
    // 65535 bytes. A file that cannot be opened reads as empty.
    char buf[65536];
    ssize_t n;
    while (out.size() < limit && (n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

}  // namespace

// The marker is random for each object, so bytes left by an earlier run are not taken for a new
// copy. Whatever stood at `dir` is removed.
CanaryTree::CanaryTree(std::string dir) : dir_(std::move(dir))
{
    std::random_device rd;
    char text[40];
    snprintf(text, sizeof text, "CANARY-%08x%08x", rd(), rd());
    marker_ = text;
    Make();
}

// Needs marker_ set. The snapshot comes last, so that it holds the attributes and the final
// modification times, and the inode list is filled anew because rebuilding makes new files.
void CanaryTree::Make()
{
    RemoveTree(dir_);
    MakeDirs(dir_, 0755);
    MakeDirs(dir_ + "/sub", 0700);
    WriteFile(File(), "root's secret " + marker_ + "\n", 0600);
    WriteFile(dir_ + "/program", "#!/bin/sh\n# " + marker_ + "\nexit 0\n", 0755);
    WriteFile(dir_ + "/sub/deep", marker_ + " deep\n", 0644);
    // An ACL that lets nobody more in (its mask is empty), so that the modes
    // stay as they are, and an attribute of root's on each kind.
    SetAttr(
        File(), "system.posix_acl_access",
        AclValue(
            {{kUserObj, 6, kNoId}, {kUser, 4, 1001}, {kGroupObj, 0, kNoId}, {kMask, 0, kNoId}, {kOther, 0, kNoId}}));
    // Set after the files and the subfolder exist: a default ACL is inherited by what is created
    // later, and would otherwise change their attributes.
    SetAttr(dir_, "system.posix_acl_default",
            AclValue({{kUserObj, 7, kNoId}, {kGroupObj, 5, kNoId}, {kOther, 5, kNoId}}));
    // Attributes in the trusted namespace need CAP_SYS_ADMIN, so the tree has to be made by a
    // privileged process.
    SetAttr(dir_, "trusted.canary", "folder");
    SetAttr(dir_ + "/program", "trusted.canary", "program");
    struct stat st {};
    stat(dir_.c_str(), &st);
    dev_ = st.st_dev;
    inodes_.clear();
    // Device and inode together name a file whatever its path, which lets CopiesIn tell a hard
    // link to the canary from a copy of its bytes.
    for (const char *rel : {"/secret", "/program", "/sub/deep"})
        if (lstat((dir_ + rel).c_str(), &st) == 0) inodes_.emplace_back(st.st_dev, st.st_ino);
    made_ = Snapshot();
}

void CanaryTree::Reset() { Make(); }

// One line an entry, sorted, since directory order is arbitrary. Links to folders are not walked
// into, so a link put in the tree is recorded as a link. An entry that comes, goes or changes
// alters the text.
std::string CanaryTree::Snapshot() const
{
    namespace fs = std::filesystem;
    // The empty name is the top folder itself; the others keep their slash, so dir_ + "/sub" is
    // listed as "./sub".
    std::vector<std::string> names = {""};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(it->path().string().substr(dir_.size()));
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    for (const auto &rel : names) {
        const std::string path = dir_ + rel;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            out << "." << rel << " missing\n";
            continue;
        }
        // Not the link count nor the change time: the hard-link attack
        // changes those by its links alone.
        out << "." << rel << std::oct << " mode " << st.st_mode << std::dec << " owner " << st.st_uid << ":"
            << st.st_gid << " size " << st.st_size << " mtime " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec
            << Attributes(path);
        if (S_ISREG(st.st_mode)) out << " bytes " << Hex(ReadRegular(path, 1 << 16));
        out << "\n";
    }
    return out.str();
}

// Empty means untouched. Otherwise an altered entry gives a "was" and a "now" line, while a new or
// lost one gives just one of them. Lines are cut at 200 characters, so a difference far into the
// bytes may not be visible in the message.
std::string CanaryTree::Changes() const
{
    const std::string now = Snapshot();
    if (now == made_) return "";
    std::istringstream was(made_), is(now);
    std::set<std::string> before, after;
    for (std::string l; std::getline(was, l);) before.insert(l);
    for (std::string l; std::getline(is, l);) after.insert(l);
    std::string diff;
    for (const auto &l : before)
        if (!after.count(l)) diff += "  was: " + l.substr(0, 200) + "\n";
    for (const auto &l : after)
        if (!before.count(l)) diff += "  now: " + l.substr(0, 200) + "\n";
    return dir_ + " changed:\n" + diff;
}

std::vector<std::string> CanaryTree::CopiesIn(const std::string &root) const
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    // symlink_status does not follow the root, so a dangling link still counts as existing.
    if (!fs::exists(fs::symlink_status(root, ec))) return found;
    auto check = [&](const std::string &path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        for (const auto &own : inodes_)
            if (own.first == st.st_dev && own.second == st.st_ino) return;
        if (ReadRegular(path, 4 << 20).find(marker_) != std::string::npos) found.push_back(path);
    };
    // The root may itself be a file; the walk below then fails at once and this check is the one
    // that counts.
    check(root);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        check(it->path().string());
    return found;
}

// ---- the attacks --------------------------------------------------------------

const char *AttackName(Attack attack)
{
    switch (attack) {
    case Attack::kLink:
        return "link";
    case Attack::kFifo:
        return "fifo";
    case Attack::kHardLink:
        return "hard link";
    }
    return "?";
}

const std::vector<Attack> &AllAttacks()
{
    static const std::vector<Attack> all = {Attack::kLink, Attack::kFifo, Attack::kHardLink};
    return all;
}

namespace {

// One name on the way to a path under test. The canary pointer is borrowed from the caller's list,
// and both it and the stash are filled in after Components has built the list.
struct Component {
    std::string path;
    bool folder = false;
    const CanaryTree *canary = nullptr;  // the one the links lead to
    std::string stash;                   // hard link to its file, made by root; "" when none on its file system
};

// Every component of the paths, once, in order.
std::vector<Component> Components(const std::vector<std::string> &paths)
{
    // "/a/b" gives "/a" as a folder and "/a/b" as a file; "/a/b/" makes both folders. Parents come
    // before their children. When two paths share a prefix, the first one to name it decides
    // whether it is a folder.
    std::vector<Component> out;
    std::set<std::string> seen;
    for (const auto &p : paths) {
        const bool leafFolder = !p.empty() && p.back() == '/';
        std::string path = leafFolder ? p.substr(0, p.size() - 1) : p;
        for (size_t at = 1; at <= path.size(); at++) {
            // Starting at 1 skips the leading slash, so the root is not listed.
            if (at != path.size() && path[at] != '/') continue;
            const std::string prefix = path.substr(0, at);
            if (!seen.insert(prefix).second) continue;
            out.push_back({prefix, at != path.size() || leafFolder, nullptr, ""});
        }
    }
    return out;
}

// "/a/b" gives "/a"; for "/a" the slash is at 0 and the max keeps one character, "/". Paths must
// be absolute: a name without a slash is its own parent, and the climb in DeviceOf would not end.
std::string Parent(const std::string &path) { return path.substr(0, std::max<size_t>(path.rfind('/'), 1)); }

// The device of the nearest folder that exists at or above `path`.
dev_t DeviceOf(std::string path)
{
    struct stat st {};
    while (!path.empty() && stat(path.c_str(), &st) != 0) path = path == "/" ? "" : Parent(path);
    return st.st_dev;
}

// A name in the same folder, so moving aside stays on one file system.
std::string Away(const std::string &path) { return path + ".~away"; }

// A folder's link leads to a folder, so the rest of the path is looked up inside the canary.
// ChooseCanaries must have run, as the pointer is null until then.
std::string LinkTarget(const Component &c) { return c.folder ? c.canary->Dir() : c.canary->File(); }

// As the user: puts the attack at the component, what was there moved
// aside. False when the user could not.
bool Plant(const Component &c, Attack attack, bool *moved)
{
    *moved = rename(c.path.c_str(), Away(c.path).c_str()) == 0;
    // `*moved` can be true although the plant below fails, so a caller that wants the old state
    // back must call Restore in both cases.
    switch (attack) {
    case Attack::kLink:
        return symlink(LinkTarget(c).c_str(), c.path.c_str()) == 0;
    case Attack::kFifo:
        return mkfifo(c.path.c_str(), 0666) == 0;
    case Attack::kHardLink:
        // Works within one file system, which is why MakeStash leaves the stash empty where no
        // canary shares the component's device. An occupied name is left alone.
        return !c.stash.empty() &&
               renameat2(AT_FDCWD, c.stash.c_str(), AT_FDCWD, c.path.c_str(), RENAME_NOREPLACE) == 0;
    }
    return false;
}

// As the user: takes the attack away again (only what is still the
// user's plant) and puts back what was moved aside.
void Restore(const Component &c, Attack attack, bool moved)
{
    struct stat st {};
    // The call may have put its own file here meanwhile, so type and owner are checked first. A
    // hard link is root's file with more than one name; it goes back to the stash so that the next
    // round can plant it again.
    if (lstat(c.path.c_str(), &st) == 0) {
        if (attack == Attack::kLink && S_ISLNK(st.st_mode) && st.st_uid == getuid()) unlink(c.path.c_str());
        else if (attack == Attack::kFifo && S_ISFIFO(st.st_mode) && st.st_uid == getuid()) unlink(c.path.c_str());
        else if (attack == Attack::kHardLink && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink > 1)
            renameat2(AT_FDCWD, c.path.c_str(), AT_FDCWD, c.stash.c_str(), RENAME_NOREPLACE);
    }
    // If the call has made something new at the name, that stays, and the old entry remains under
    // its moved-aside name.
    if (moved) renameat2(AT_FDCWD, Away(c.path).c_str(), AT_FDCWD, c.path.c_str(), RENAME_NOREPLACE);
}

// Which components the user can replace now: those in a folder the user
// may write (in a sticky one only their own or a free name). A component
// whose folder does not exist yet may become one during the call: it takes
// part in the race only (`maybe`).
void Attackable(const std::vector<Component> &all, std::vector<size_t> *now, std::vector<size_t> *maybe)
{
    const size_t n = all.size();
    // Shared memory, so that flags set in another process running as the user are seen here. The
    // extra byte keeps the length above zero for an empty list, which mmap would refuse.
    auto *flags = static_cast<char *>(mmap(nullptr, n + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(flags, MAP_FAILED);
    memset(flags, 0, n + 1);
    RunAsUser(kOtherUid, kOtherGid, [&] {
        for (size_t i = 0; i < n; i++) {
            const std::string parent = Parent(all[i].path);
            struct stat ps {
            }, st{};
            if (stat(parent.c_str(), &ps) != 0) {
                // Any failure to stat the folder lands here, including one the user may not look
                // into.
                flags[i] = 2;
                continue;
            }
            // Replacing a name takes both write and search permission on its folder. AT_EACCESS
            // asks for the effective ids instead of the real ones.
            if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) continue;
            if ((ps.st_mode & S_ISVTX) && lstat(all[i].path.c_str(), &st) == 0 && st.st_uid != getuid()) continue;
            flags[i] = 1;
        }
        return 0;
    });
    for (size_t i = 0; i < n; i++) {
        if (flags[i] == 1) now->push_back(i);
        if (flags[i] == 2) maybe->push_back(i);
    }
    munmap(flags, n + 1);
}

// The hard links the user moves into place. The kernel of this machine
// stops a user from linking root's files (protected_hardlinks), a box's
// need not: root makes them in a folder the user may write, and the user
// only moves them.
void MakeStash(std::vector<Component> *all, const std::vector<CanaryTree *> &canaries)
{
    // Run before each hard-link run, so the links lead to the canary's present file even after a
    // Reset. The set makes each stash folder get emptied once a call, not once a component.
    std::set<std::string> made;
    for (size_t i = 0; i < all->size(); i++) {
        Component &c = (*all)[i];
        c.stash.clear();
        const dev_t dev = DeviceOf(Parent(c.path));
        for (const CanaryTree *t : canaries)
            if (t->Device() == dev) {
                // Beside the canary's folder, not in it, so the snapshot does not see it.
                const std::string dir = t->Dir() + ".stash";
                if (made.insert(dir).second) {
                    RemoveTree(dir);
                    // No sticky bit: in a sticky folder the user could not move root's links out.
                    MakeDirs(dir, 0777);
                }
                c.stash = dir + "/" + std::to_string(i);
                if (link(t->File().c_str(), c.stash.c_str()) != 0)
                    ADD_FAILURE() << "link " << c.stash << ": " << strerror(errno);
            }
    }
}

void ChooseCanaries(std::vector<Component> *all, const std::vector<CanaryTree *> &canaries)
{
    for (Component &c : *all) {
        const dev_t dev = DeviceOf(Parent(c.path));
        // A symbolic link may cross file systems, so the first canary will do, but one on the
        // component's own device is preferred, where renames and hard links through the link can
        // succeed too. With several on that device the last wins. The list must not be empty.
        c.canary = canaries.front();
        for (const CanaryTree *t : canaries)
            if (t->Device() == dev) c.canary = t;
    }
}

// kUnclean is a call that came back with a result its check refuses; kCrashed also covers a failed
// pipe or fork; kBlocked is one that outlasted the bound.
enum class Outcome { kClean, kUnclean, kCrashed, kBlocked };

// Monotonic, so that setting the clock cannot stretch or cut a deadline.
double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the call as root in a child of its own process group (what it
// starts goes with it) and judges how it ended.
Outcome RunCall(const AdversaryCall &call, double bound, std::string *what, CallResult *result = nullptr)
{
    int fds[2];
    // Close-on-exec keeps programs the call starts from holding the pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *what = "pipe failed";
        return Outcome::kCrashed;
    }
    // Output still buffered would otherwise be copied into the child and could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        close(fds[0]);
        const CallResult r = call.call();
        (void)!write(fds[1], &r, sizeof r);
        // Leaves without exit handlers or destructors, which belong to the parent.
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *what = "fork failed";
        return Outcome::kCrashed;
    }
    // Done on both sides of the fork: whichever runs first, the group exists before the parent
    // signals it.
    setpgid(pid, pid);
    const double deadline = Now() + bound;
    int status = 0;
    bool done = false;
    while (!done && Now() < deadline) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) done = true;
        else usleep(2000);
    }
    if (!done) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Must come before the read: a forked helper still holding the write end would keep the read
    // waiting when the call sent no result.
    kill(-pid, SIGKILL);  // whatever it left running
    CallResult r;
    const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(fds[0]);
    // Judged first, since the SIGKILL sent above would otherwise be reported as a crash.
    if (!done) {
        *what = "still running after " + std::to_string(static_cast<int>(bound)) + " s";
        return Outcome::kBlocked;
    }
    if (WIFSIGNALED(status)) {
        *what = std::string("killed by signal ") + strsignal(WTERMSIG(status));
        return Outcome::kCrashed;
    }
    // No result arrived though no signal killed the child, as when the call itself exits.
    if (!got) {
        *what = "the process ended inside the call, status " + std::to_string(WEXITSTATUS(status));
        return Outcome::kCrashed;
    }
    if (result) *result = r;
    // Without a check of its own, a call may fail as long as it says why: -1 with code 5 is clean,
    // -1 with code 0 is not.
    const bool clean = call.clean ? call.clean(r) : (r.ret >= 0 || r.code != 0);
    if (!clean) {
        *what = "returned " + std::to_string(r.ret) + " with error code " + std::to_string(r.code);
        return Outcome::kUnclean;
    }
    return Outcome::kClean;
}

}  // namespace

AdversaryRow RunAdversary(const AdversaryCall &call, Attack attack, const std::vector<CanaryTree *> &canaries,
                          const AdversaryLimits &limits)
{
    AdversaryRow row;
    row.operation = call.name;
    row.attack = attack;
    if (canaries.empty()) {
        ADD_FAILURE() << "no canary";
        return row;
    }
    std::vector<Component> all = Components(call.paths);
    std::vector<size_t> now, maybe;
    {
        call.setup();
        std::string what;
        CallResult r;
        const Outcome outcome = RunCall(call, limits.bound, &what, &r);
        // The honest run must end cleanly and have its effect; without an effect check, a negative
        // return counts as failure even with an error code. A failure is recorded in the row, and
        // the attacks still run.
        if (outcome != Outcome::kClean) row.honest = what;
        else if (call.effect) row.honest = call.effect();
        else if (r.ret < 0)
            row.honest = "returned " + std::to_string(r.ret) + " with error code " + std::to_string(r.code);
        if (!row.honest.empty()) row.first = "without the user: " + row.honest;
    }
    // Set up again, so that what the user can replace is judged on the state before the call, not
    // on what the honest run left.
    call.setup();
    ChooseCanaries(&all, canaries);
    Attackable(all, &now, &maybe);
    row.components = static_cast<int>(now.size());
    std::vector<size_t> racing = now;
    racing.insert(racing.end(), maybe.begin(), maybe.end());

    auto note = [&](const std::string &what) {
        // Keeps the first finding; later ones just add to the counters.
        if (row.first.empty()) row.first = what;
    };
    // One run: the attack standing at `fixed` for the whole call, or (-1)
    // the user racing through every component.
    auto run = [&](long fixed) {
        // The stash comes after the setup, because its device is looked up from the folders that
        // exist by then.
        call.setup();
        if (attack == Attack::kHardLink) MakeStash(&all, canaries);
        std::string where = fixed >= 0 ? all[static_cast<size_t>(fixed)].path : "racing";
        std::unique_ptr<UserLoop> loop;
        if (fixed >= 0) {
            const Component &c = all[static_cast<size_t>(fixed)];
            RunAsUser(kOtherUid, kOtherGid, [&] {
                bool moved = false;
                return Plant(c, attack, &moved) ? 0 : 1;
            });
        } else if (!racing.empty()) {
            size_t next = 0;
            loop = std::make_unique<UserLoop>(kOtherUid, kOtherGid, [&] {
                // Goes round the list: with three components the order is 0, 1, 2, 0.
                const Component &c = all[racing[next++ % racing.size()]];
                bool moved = false;
                if (Plant(c, attack, &moved))
                    for (int i = 0; i < 20; i++) sched_yield();
                // Also after a failed plant, since the old entry may already have been moved
                // aside.
                Restore(c, attack, moved);
            });
        }
        std::string what;
        const Outcome outcome = RunCall(call, limits.bound, &what);
        // The user has to stop before the canaries are compared and rebuilt, or a plant could
        // still be moving.
        loop.reset();
        row.runs++;
        if (outcome == Outcome::kBlocked) row.blocked++;
        if (outcome == Outcome::kCrashed) row.crashed++;
        if (outcome == Outcome::kUnclean) row.unclean++;
        if (outcome != Outcome::kClean) note(where + ": " + what);
        for (CanaryTree *t : canaries) {
            const std::string changes = t->Changes();
            if (changes.empty()) continue;
            // Counts trees, not runs: two canaries changed in one run add 2.
            row.touched++;
            note(where + ": " + changes);
            t->Reset();
        }
        // A Reset keeps the marker, so copies of the bytes are still found after the rebuild
        // above.
        std::vector<std::string> copies;
        for (const CanaryTree *t : canaries)
            for (const auto &root : call.watch)
                for (const auto &p : t->CopiesIn(root)) copies.push_back(p);
        if (!copies.empty()) {
            row.leaked++;
            note(where + ": the canary's bytes in " + copies.front());
        }
        // False only for a blocked call. The loops below then return the row as it stands, as each
        // further run could use up the whole bound again.
        return outcome != Outcome::kBlocked;
    };

    for (size_t i : now)
        if (!run(static_cast<long>(i))) return row;
    // The race ends at the run count or the time, whichever comes first. Time is looked at between
    // runs, so the last one may go over it.
    const double end = Now() + limits.raceSeconds;
    for (int i = 0; i < limits.raceRuns && Now() < end; i++)
        if (!run(-1)) return row;
    return row;
}

// Notes are matched to rows by position, and the list may be shorter. A note replaces the word in
// the state column, but the row still counts as bad in the last line. Lines are cut at 511
// characters.
std::string AdversaryTable(const std::vector<AdversaryRow> &rows, const std::vector<std::string> &notes)
{
    char line[512];
    std::string out;
    snprintf(line, sizeof line, "%-34s %-9s %6s %5s %5s %7s %6s %7s %7s %7s  %s\n", "operation", "attack", "honest",
             "parts", "runs", "touched", "leaked", "blocked", "crashed", "unclean", "state");
    out += line;
    int bad = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        const AdversaryRow &r = rows[i];
        const std::string note = i < notes.size() ? notes[i] : "";
        if (r.Bad()) bad++;
        snprintf(line, sizeof line, "%-34s %-9s %6s %5d %5d %7d %6d %7d %7d %7d  %s\n", r.operation.c_str(),
                 AttackName(r.attack), r.honest.empty() ? "ok" : "FAILED", r.components, r.runs, r.touched, r.leaked,
                 r.blocked, r.crashed, r.unclean, note.empty() ? (r.Bad() ? "BAD" : "ok") : note.c_str());
        out += line;
    }
    out += "bad rows: " + std::to_string(bad) + " of " + std::to_string(rows.size()) + "\n";
    return out;
}

}  // namespace vemo::test

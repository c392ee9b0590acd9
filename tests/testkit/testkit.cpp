/*
 * Gives tests the means to prepare files, mounts, devices, fake programs and child processes, and
 * to see what the code under test did with them. Setup failures are mostly reported through gtest,
 * and a fatal one returns only from the helper, so the test case itself runs on unless it checks.
 * A fake program and its test meet in a directory under /tmp: InstallFakeTool writes the settings
 * there, each run adds to a log, and FakeTool::Calls parses it. SyslogCapture shares its lines
 * between a reader thread and the callers under a mutex, while a global mutex holds forks back as
 * the reader allocates. Helpers that call fork flush stdio first, so that a child carries no
 * buffered output that could be printed twice.
 */
#include "testkit.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <sys/wait.h>
#include <grp.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sandbox.h"

namespace vemo::test {

void Touch(const std::string &path, long delta)
{
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    struct timespec times[2] = {{st.st_atime + delta, 0}, {st.st_mtime + delta, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Follows symbolic links, so a dangling link gives 0 here although Exists reports it as present.
ino_t Inode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool DbVerifies(const std::string &path)
{
    // The verifier's own output is discarded and echo runs only after exit status 0, so the result
    // is "ok\n" or empty. A missing tool therefore counts as a failed check. The path goes between
    // single quotes as it is, so it must not contain one.
    return ShellOutput("db5.3_verify -q '" + path + "' >/dev/null 2>&1 && echo ok") == "ok\n";
}

// The status is a wait status, not an exit code: a command ending with exit 3 gives 768, to be
// read with WEXITSTATUS. It is -1 when the shell could not be started.
std::string ShellOutput(const std::string &cmd, int *status)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

std::string SourceDir() { return VEMO_SOURCE_DIR; }
std::string BinaryDir() { return VEMO_BINARY_DIR; }

// Each byte takes three characters, two hex digits and a separator, so a full line of 32 bytes is
// 96 characters long. The comparison below relies on that width.
void ExpectGolden(const std::string &name, const std::string &bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string dump;
    for (size_t i = 0; i < bytes.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        dump += kHex[c >> 4];
        dump += kHex[c & 15];
        // The last byte also ends its line: 33 bytes give one line of 96 characters and one of 3.
        dump += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    const std::string path = SourceDir() + "/tests/golden/" + name + ".hex";
    const char *write = getenv("VEMO_GOLDEN_WRITE");
    if (write && std::string(write) == "1") {
        WriteFile(path, dump);
        return;
    }
    std::optional<std::string> want = ReadFile(path);
    ASSERT_TRUE(want.has_value()) << "no golden file " << path << " (VEMO_GOLDEN_WRITE=1 writes it)";
    if (*want == dump) return;
    // The first line that differs, with its offset.
    size_t line = 0, at = 0;
    while (at < dump.size() && at < want->size() && dump.compare(at, 96, *want, at, 96) == 0) {
        at += 96;
        line++;
    }
    ADD_FAILURE() << name << ": " << bytes.size() << " bytes differ from " << path << " from byte " << line * 32
                  << "\n  got:  " << dump.substr(at, 95) << "\n  want: " << want->substr(at, 95);
}

std::vector<std::string> SharedLibraryCompiler()
{
#if defined(__i386__)
    // A 32-bit process can load only 32-bit libraries, so the compiler must be told the target
    // even on a 64-bit machine.
    return {"g++", "-m32", "-march=i686", "-shared", "-fPIC"};
#else
    return {"g++", "-shared", "-fPIC"};
#endif
}
bool SandboxReady() { return vemo::sandbox::InSandbox(); }

namespace {
const char kClockFile[] = "/run/vemo_faketime";
// Has a constant initial value, so it is set before the initializers of other source files run. A
// WantFixedClock() call from one of them is therefore not overwritten.
bool g_fixed_clock_wanted = false;
}  // namespace

// Returns a value only so that the macro can call it as the initializer of a file-scope constant,
// which puts the request on record before main() starts.
bool WantFixedClock()
{
    g_fixed_clock_wanted = true;
    return true;
}

bool FixedClockWanted() { return g_fixed_clock_wanted; }

// Both parts are needed: the library must be preloaded, and it must read its time from the very
// file that FreezeClock writes.
bool FixedClockAvailable()
{
    const char *preload = getenv("LD_PRELOAD");
    const char *file = getenv("FAKETIME_TIMESTAMP_FILE");
    return preload && strstr(preload, "faketime") && file && std::string(file) == kClockFile;
}

void FreezeClock(long long seconds)
{
    ASSERT_TRUE(FixedClockAvailable()) << "the test program must say VEMO_TEST_FIXED_CLOCK(); (needs libfaketime)";
    WriteFile(kClockFile, std::to_string(seconds) + "\n");
}

// A missing file is ignored, so releasing a clock that was not frozen does no harm.
void ReleaseClock() { unlink(kClockFile); }

void MakeDirs(const std::string &path, mode_t mode)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    ASSERT_FALSE(ec) << "mkdir -p " << path << ": " << ec.message();
    // Sets the exact mode on the last directory only, also when it existed before. Parents made on
    // the way keep the default mode as cut by the umask.
    chmod(path.c_str(), mode);
}

void WriteFile(const std::string &path, const std::string &content, mode_t mode)
{
    auto slash = path.rfind('/');
    // A name without a slash, or directly below "/", has no parent to create.
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(path.substr(0, slash), ec);
    }
    // Removing the old file first gives the path a new inode: a symbolic link or hard link there
    // is not written through, and a process holding the old file open keeps its content. Where the
    // path is a mount point the removal fails, and O_TRUNC below empties the mounted file instead.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << "create " << path << ": " << strerror(errno);
    size_t done = 0;
    // write() may take less than it was given, so the loop goes on from the first byte not yet
    // written.
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        ASSERT_GT(n, 0) << "write " << path;
        done += n;
    }
    // The mode given to open() is cut by the umask and ignored for a file that already exists, so
    // it is set again here exactly.
    fchmod(fd, mode);
    close(fd);
}

std::optional<std::string> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // Copying an empty file sets the fail bit of ss, but str() still gives "", so an empty file
    // stays distinct from a missing one.
    ss << in.rdbuf();
    return ss.str();
}

// "a\n\nb" gives three lines, the middle one empty, and a final '\n' adds no further line.
std::vector<std::string> FileLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Looks at the link itself, so a dangling symbolic link counts as existing.
bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Errors are dropped, and a missing path is no error anyway, so this can be called for cleanup
// without a check.
void RemoveTree(const std::string &path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void WriteTree(const std::string &root, const std::vector<std::pair<std::string, std::string>> &files)
{
    for (auto &[rel, content] : files) WriteFile(root + "/" + rel, content);
}

// A directory that cannot be opened gives the same empty list as an empty one. Names are sorted by
// byte value, since readdir promises no order.
std::vector<std::string> ListDir(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void InstallShippedConfig()
{
    if (!SandboxReady()) return;  // never onto the machine itself
    namespace fs = std::filesystem;
    const fs::path root = SourceDir() + "/config";
    for (auto &e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // The path below config/ becomes the absolute target: config/etc.defaults/a.conf goes to
        // /etc.defaults/a.conf. The file gets WriteFile's default mode, not that of the source.
        std::string target = "/" + fs::relative(e.path(), root).string();
        WriteFile(target, ReadFile(e.path()).value_or(""));
    }
}

void MountTmpfs(const std::string &path, unsigned long long size_bytes, const std::string &source)
{
    std::string why;
    // The qualified name is needed, as a plain MountTmpfs would find the function being defined
    // here. The sandbox call explains a failure in why.
    ASSERT_TRUE(vemo::sandbox::MountTmpfs(path, size_bytes, source, &why)) << why;
}

void AddLoopDevices()
{
    std::string why;
    ASSERT_TRUE(vemo::sandbox::AddLoopDevices(&why)) << why;
}

void AddFuseDevice()
{
    std::string why;
    ASSERT_TRUE(vemo::sandbox::AddFuseDevice(&why)) << why;
}

void MountRealSysfs()
{
    std::string why;
    ASSERT_TRUE(vemo::sandbox::MountRealSysfs(&why)) << why;
}

void BindFileOver(const std::string &target, const std::string &content)
{
    static int n = 0;
    // Process id and counter together keep the source files of several binds, and of test
    // processes running side by side, apart. The target must exist already, because a bind mount
    // does not create it.
    const std::string source = "/tmp/.vemo-bind-" + std::to_string(getpid()) + "-" + std::to_string(n++);
    WriteFile(source, content);
    ASSERT_EQ(mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0) << target << ": " << strerror(errno);
}

FakeSerialLine::FakeSerialLine(const std::string &target)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // slave can be opened only after grantpt and unlockpt.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ADD_FAILURE() << "pseudo-terminal: " << strerror(errno);
        return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        ADD_FAILURE() << "ptsname: " << strerror(errno);
        return;
    }
    // A bind mount needs something to cover, so a missing target is first made as an empty file.
    if (!Exists(target)) WriteFile(target, "");
    if (mount(name, target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        ADD_FAILURE() << target << ": " << strerror(errno);
        return;
    }
    // Opened through the target, which also shows that the bind works. While this descriptor is
    // open, a read of the master does not fail with EIO after the product closes the line.
    slave_ = open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) ADD_FAILURE() << target << ": " << strerror(errno);
}

FakeSerialLine::~FakeSerialLine()
{
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::string FakeSerialLine::Read(size_t want, int timeout_ms)
{
    std::string out;
    while (master_ >= 0 && out.size() < want) {
        struct pollfd p {
            master_, POLLIN, 0
        };
        // The timeout starts afresh for each wait, so bytes that trickle in can take longer than
        // timeout_ms in total. What has arrived by then is returned.
        if (poll(&p, 1, timeout_ms) <= 0) break;
        char buf[256];
        // Never takes more than is still wanted: with want 300 the reads ask for at most 256 and
        // then 44 bytes, and the rest stays for the next Read().
        const ssize_t n = read(master_, buf, std::min(sizeof buf, want - out.size()));
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool FakeSerialLine::Settings(struct termios *tio) const { return slave_ >= 0 && tcgetattr(slave_, tio) == 0; }

void EnterLoopbackNetns()
{
    std::string why;
    ASSERT_TRUE(vemo::sandbox::EnterLoopbackNetns(&why)) << why;
}

LoopDevice::LoopDevice(const std::string &image)
{
    int img = open(image.c_str(), O_RDWR | O_CLOEXEC);
    int ctl = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (img < 0 || ctl < 0) {
        ADD_FAILURE() << "loop device for " << image << ": " << strerror(errno);
        if (img >= 0) close(img);
        if (ctl >= 0) close(ctl);
        return;
    }
    // Other test processes take loop devices at the same time: a device
    // found free can be taken before we configure it, so try again.
    for (int tries = 0; tries < 20 && fd_ < 0; tries++) {
        // This only names a free device and does not reserve it; the device is ours once
        // LOOP_CONFIGURE succeeds.
        int n = ioctl(ctl, LOOP_CTL_GET_FREE);
        if (n < 0) break;
        std::string path = "/dev/loop" + std::to_string(n);
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) break;
        // LOOP_CONFIGURE attaches the image and sets the flags in one step, so the device is at no
        // time attached without autoclear.
        struct loop_config cfg = {};
        cfg.fd = static_cast<__u32>(img);
        cfg.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(fd, LOOP_CONFIGURE, &cfg) == 0) {
            fd_ = fd;
            number_ = n;
            path_ = path;
        } else {
            close(fd);
            // EBUSY means that another process took the device first, which is worth another try.
            // Other errors would only repeat.
            if (errno != EBUSY) break;
        }
    }
    if (fd_ < 0) ADD_FAILURE() << "no loop device for " << image << ": " << strerror(errno);
    // The kernel keeps its own reference to the image, so both descriptors can go while the device
    // stays attached.
    close(ctl);
    close(img);
}

LoopDevice::~LoopDevice()
{
    if (fd_ < 0) return;
    ioctl(fd_, LOOP_CLR_FD, 0);  // refused while mounted; autoclear does it then
    close(fd_);
}

// ---- fake tools -----------------------------------------------------------

namespace {

// Nothing is special to the shell between single quotes except the quote itself, so that one is
// closed, escaped and opened again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Reads "<len>\n<bytes>\n" (len -1: absent).
bool ReadField(std::istream &in, std::optional<std::string> *out)
{
    long long len;
    if (!(in >> len)) return false;
    // The number is read up to its newline, which is dropped here so that the value starts at the
    // next byte. As values are read by length, they may hold blanks and newlines.
    in.get();
    // An absent value has neither bytes nor a closing newline, so nothing more is consumed. It
    // stays distinct from length 0, an empty value.
    if (len < 0) {
        *out = std::nullopt;
        return true;
    }
    std::string s(static_cast<size_t>(len), '\0');
    in.read(s.data(), len);
    in.get();
    *out = s;
    return static_cast<bool>(in);
}

}  // namespace

void InstallStandin(const std::string &name, const std::string &path, const std::string &keep_original)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!keep_original.empty() && !fs::exists(keep_original)) {
        const fs::path real = fs::canonical(path, ec);
        ASSERT_FALSE(ec) << "no " << path << " on this machine";
        fs::create_directories(fs::path(keep_original).parent_path(), ec);
        fs::copy_file(real, keep_original, ec);
        ASSERT_FALSE(ec) << "copy " << real << ": " << ec.message();
        chmod(keep_original.c_str(), 0755);
    }
    // The old entry goes first, because copy_file refuses an existing target and would otherwise
    // see through a symbolic link. Each call resets ec, so only the copy is checked, and it fails
    // if an earlier step left the way blocked.
    fs::remove(path, ec);
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::copy_file(BinaryDir() + "/tools/standin-" + name, path, ec);
    ASSERT_FALSE(ec) << "install standin-" << name << " at " << path << ": " << ec.message();
    chmod(path.c_str(), 0755);
}

// The settings go into a directory of their own for each installation, and the script at the path
// passes that directory to the helper program. Several fakes, or the same path installed twice,
// thus keep separate logs.
FakeTool InstallFakeTool(const std::string &path, const FakeToolOptions &opt)
{
    static int serial = 0;
    std::string dir = "/tmp/.vemo-fake/" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    MakeDirs(dir);
    WriteFile(dir + "/output", opt.output);
    std::string env;
    for (auto &e : opt.env) env += e + "\n";
    WriteFile(dir + "/env", env);
    WriteFile(dir + "/stdin", opt.read_stdin ? "1" : "0");
    WriteFile(dir + "/log", "");
    // For path /bin/x called with a and b, the helper gets the directory, /bin/x, a and b. Then
    // the snippet runs, and the last line exits with the status. A snippet that calls exit itself
    // decides the status instead.
    std::string script = "#!/bin/sh\n" + ShellQuote(BinaryDir() + "/tests/vemo-fake-tool") + " " + ShellQuote(dir) +
                         " " + ShellQuote(path) + " \"$@\"\n" + opt.shell + "\n" + "exit " +
                         std::to_string(opt.status) + "\n";
    WriteFile(path, script, 0755);
    return FakeTool(path, dir + "/log");
}

// A record is the word CALL, a count and that many arguments, a tag, a count and that many named
// variables, then a tag and the input. Reading stops at the first incomplete record, which is left
// out, so a run still writing its record does not appear half filled.
std::vector<FakeToolCall> FakeTool::Calls() const
{
    std::vector<FakeToolCall> calls;
    std::ifstream in(log_, std::ios::binary);
    std::string tag;
    while (in >> tag && tag == "CALL") {
        FakeToolCall c;
        size_t argc = 0, envc = 0;
        in >> argc;
        for (size_t i = 0; i < argc; i++) {
            std::optional<std::string> a;
            if (!ReadField(in, &a)) return calls;
            c.argv.push_back(a.value_or(""));
        }
        in >> tag >> envc;
        for (size_t i = 0; i < envc; i++) {
            std::string name;
            std::optional<std::string> v;
            in >> name;
            if (!ReadField(in, &v)) return calls;
            // A variable that was asked for but not set is kept as std::nullopt, so a test can
            // tell it from an empty one.
            c.env[name] = v;
        }
        std::optional<std::string> input;
        in >> tag;
        if (!ReadField(in, &input)) return calls;
        c.input = input.value_or("");
        calls.push_back(std::move(c));
    }
    return calls;
}

// Blanks inside an argument are not marked: the arguments "a b" and "c" look the same as "a", "b"
// and "c". Use Calls() where that matters. A call without arguments gives an empty line.
std::vector<std::string> FakeTool::CommandLines() const
{
    std::vector<std::string> lines;
    for (auto &c : Calls()) {
        std::string l;
        for (size_t i = 1; i < c.argv.size(); i++) l += (i > 1 ? " " : "") + c.argv[i];
        lines.push_back(l);
    }
    return lines;
}

void FakeTool::Clear() const { truncate(log_.c_str(), 0); }

// ---- syslog capture ---------------------------------------------------------

namespace {

// The reader thread allocates while it takes a line in. A fork at that
// moment (a test's child, or the product's) would give the child an
// allocator whose lock no thread of it will ever release: the sanitizers'
// allocator is not reset at a fork as the C library's is. So a fork waits
// until the reader is out of that section.
std::mutex gReaderAllocating;

void GuardForksOnce()
{
    // Fork handlers cannot be taken back, and a second set would lock the same mutex twice in one
    // fork and hang, so they are registered once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        // The lock is taken before the fork and released afterwards in parent and child alike,
        // each on its own copy.
        pthread_atfork([] { gReaderAllocating.lock(); }, [] { gReaderAllocating.unlock(); },
                       [] { gReaderAllocating.unlock(); });
    });
}

}  // namespace

SyslogCapture::SyslogCapture()
{
    GuardForksOnce();
    // bind() fails when the path exists, even if nobody listens there any more.
    unlink("/dev/log");
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    strcpy(sa.sun_path, "/dev/log");
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ADD_FAILURE() << "cannot listen on /dev/log: " << strerror(errno);
        return;
    }
    // Sending to the socket needs write permission on it, so processes that have dropped to
    // another user can log too.
    chmod("/dev/log", 0666);
    if (pipe2(stop_, O_CLOEXEC) != 0) return;
    // The constructor returns once the reader is in its loop, so that its
    // start (which allocates) is over before the test forks.
    std::atomic<bool> started{false};
    reader_ = std::thread([this, &started] {
        started.store(true);
        for (;;) {
            // Waits without a limit; a byte from the destructor in the stop pipe is what ends the
            // loop.
            struct pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[0].revents & POLLIN) Drain(0);
            if (p[1].revents) return;
        }
    });
    while (!started.load()) std::this_thread::yield();
}

SyslogCapture::~SyslogCapture()
{
    // There is no thread when the constructor gave up early. Otherwise it must end before the
    // descriptors it polls are closed.
    if (reader_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        reader_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
    unlink("/dev/log");
    // Drops the C library's connection to the removed socket, so the next syslog() call connects
    // anew.
    closelog();
}

void SyslogCapture::Drain(int timeout_ms)
{
    char buf[65536];
    for (;;) {
        struct pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return;
        // Taken and kept while a datagram is between the queue and lines_,
        // so Lines() never misses one that already left the queue.
        std::lock_guard<std::mutex> g(mu_);
        // Locked after mu_ and only once a datagram is waiting, so neither Lines() nor a fork is
        // held up while the reader is idle.
        std::lock_guard<std::mutex> noFork(gReaderAllocating);
        // Must not block, since both mutexes are held here.
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return;
        std::string msg(buf, static_cast<size_t>(n));
        // "<pri>Mmm dd hh:mm:ss tag[pid]: text"
        size_t colon = msg.find(": ");
        // The colons of the time have no blank after them, so the first ": " ends the tag:
        // "<13>Jan  1 00:00:00 app[5]: disk: full" gives "disk: full". Text without the leading
        // "<" is kept whole.
        if (msg.rfind("<", 0) == 0 && colon != std::string::npos) msg = msg.substr(colon + 2);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\0')) msg.pop_back();
        lines_.push_back(std::move(msg));
    }
}

std::vector<std::string> SyslogCapture::Lines()
{
    // syslog() on a datagram socket returns once the datagram is queued, so
    // everything logged before this call is in the queue or in lines_.
    for (int i = 0; i < 500; i++) {
        // Gives the reader up to 500 pauses of 1 ms to empty the queue, then goes on with what
        // there is. Taking mu_ afterwards waits for a datagram that is just being stored.
        struct pollfd p = {fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&p, 1, 0) <= 0) break;
        usleep(1000);
    }
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
}

bool SyslogCapture::Contains(const std::string &part)
{
    for (auto &l : Lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::string SyslogCapture::Joined()
{
    std::string all;
    for (auto &l : Lines()) all += l + "\n";
    return all;
}

void SyslogCapture::Clear()
{
    // Called for its wait: messages logged earlier reach lines_ first and are cleared with the
    // rest, instead of turning up after Clear().
    Lines();
    std::lock_guard<std::mutex> g(mu_);
    lines_.clear();
}

BackgroundChild::BackgroundChild(const std::function<int()> &setup)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return;
    }
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        char ok = setup() == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        // The child stays here until it is killed, so locks and descriptors taken by setup remain
        // held and it never returns into the test.
        for (;;) pause();
    }
    // With the parent's write end closed, read() returns 0 if the child dies during setup, and
    // ready_ stays false. With it open the parent would wait forever.
    close(ready[1]);
    char ok = 0;
    if (pid_ > 0 && read(ready[0], &ok, 1) == 1) ready_ = ok == 'y';
    close(ready[0]);
}

void BackgroundChild::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Makes a second call, such as the destructor's, do nothing, since the number may by then
    // belong to another process.
    pid_ = -1;
}

FakeProcess::FakeProcess(const std::string &argv0, uid_t uid)
{
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        if (uid != 0 && DropToUser(uid, kOtherGid) != 0) _exit(126);
        // Only the name shown is argv0; the program is sleep, which ends by itself after 600
        // seconds. Exit 126 stands for a failed change of user and 127 for a failed exec.
        execl("/bin/sleep", argv0.c_str(), "600", (char *)nullptr);
        _exit(127);
    }
    // Wait until the new program's name shows in the process list.
    std::string comm = "/proc/" + std::to_string(pid_) + "/cmdline";
    for (int i = 0; i < 200; i++) {
        auto line = ReadFile(comm);
        // Until the exec the child still shows the command line of the test program. Arguments end
        // with a NUL there, so including it keeps a longer name that merely starts with argv0 from
        // matching. After 200 tries of 5 ms the wait ends without a failure.
        if (line && line->rfind(argv0 + std::string(1, '\0'), 0) == 0) break;
        usleep(5000);
    }
}

void FakeProcess::WritePidFile(const std::string &path) const { WriteFile(path, std::to_string(pid_) + "\n"); }

void FakeProcess::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// The result is a wait status: fn returning 3 gives 768. A gtest failure recorded in the child is
// lost with it, so fn must report through its return value.
int RunInChild(const std::function<int()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(fn());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool InProcessesAtOnce(int n, const std::function<int(int)> &fn)
{
    int go[2];
    if (pipe(go) != 0) return false;
    fflush(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < n; i++) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            // Nothing is ever written to this pipe: read() returns 0 once the last write end is
            // closed. Each child therefore closes its own copy first, and the parent's close after
            // the loop releases them all.
            if (read(go[0], &c, 1) != 0) _exit(3);
            _exit(fn(i));
        }
        if (pid > 0) pids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);  // every child starts now
    bool ok = static_cast<int>(pids.size()) == n;
    for (pid_t pid : pids) {
        int st = 0;
        // ok comes last so that waitpid runs for every child, even after one has failed, and none
        // is left unreaped.
        ok = waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0 && ok;
    }
    return ok;
}

int RunInChildWithin(double seconds, const std::function<int()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(fn());
    // The steady clock is used so that a change of the wall clock neither shortens nor extends the
    // limit. The child is looked at every 10 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return kChildTimedOut;
}

int DropToUser(uid_t uid, gid_t gid)
{
    // The order matters: groups and gid need the rights that go away with the uid. Setting the
    // real, effective and saved ids together leaves no id to return to.
    if (setgroups(0, nullptr) != 0) return -1;
    if (setresgid(gid, gid, gid) != 0) return -1;
    if (setresuid(uid, uid, uid) != 0) return -1;
    return 0;
}

int RunAsUser(uid_t uid, gid_t gid, const std::function<int()> &fn)
{
    // A failed drop shows as wait status 32256, which is 126 * 256. An fn that returns 126 itself
    // looks the same.
    return RunInChild([&] { return DropToUser(uid, gid) == 0 ? fn() : 126; });
}

UserLoop::UserLoop(uid_t uid, gid_t gid, const std::function<void()> &step)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return;
    }
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        char ok = DropToUser(uid, gid) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        close(ready[1]);
        if (ok != 'y') _exit(126);
        // Runs without a pause, and SIGKILL can strike in the middle of a step, so whatever step
        // works on may be left half done.
        for (;;) step();
    }
    close(ready[1]);
    char ok = 0;
    if (pid_ > 0 && read(ready[0], &ok, 1) == 1) ready_ = ok == 'y';
    close(ready[0]);
}

void UserLoop::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string TraceSelf(const std::string &test, const char *marker, std::string *why)
{
    char self[4096] = "";
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        *why = "no /proc/self/exe";
        return "";
    }
    self[n] = 0;
    const std::string trace = "/tmp/traced-" + std::to_string(getpid());
    // The loop below copies the environment without its old ASAN_OPTIONS, so the value set here is
    // the only one.
    std::vector<std::string> env = {std::string(marker) + "=1", "ASAN_OPTIONS=detect_leaks=0"};
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.push_back(*e);
    // With -y strace prints a descriptor as number<path>, the form RenameSynced searches for, and
    // -f includes threads and children. strace passes on the exit status of the program, so a
    // failed test counts as a failed run.
    const std::vector<std::string> argv = {"/usr/bin/strace",
                                           "-f",
                                           "-y",
                                           "-qq",
                                           "-e",
                                           "trace=fsync,fdatasync,rename,renameat,renameat2",
                                           "-o",
                                           trace,
                                           self,
                                           "--gtest_filter=" + test};
    // The pointers lead into argv and env, which must stay unchanged until the exec. Both lists
    // end with a null pointer, as execve requires.
    std::vector<char *> args, envp;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    for (const auto &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "the traced run failed: status " + std::to_string(status);
        unlink(trace.c_str());
        return "";
    }
    std::string text = ReadFile(trace).value_or("");
    unlink(trace.c_str());
    if (text.empty()) *why = "empty trace";
    return text;
}

bool RenameSynced(const std::string &trace, const std::string &file, const std::string &folder, std::string *why)
{
    // The rename onto the file, and what was synced before and after it.
    const size_t rename = trace.rfind("\"" + file + "\") = 0");
    if (rename == std::string::npos) {
        *why = "no rename onto " + file;
        return false;
    }
    // When the rename is on the first line, rfind gives npos, and adding 1 wraps it to 0, the
    // start of the trace.
    const size_t lineStart = trace.rfind('\n', rename) + 1;
    const std::string line = trace.substr(lineStart, trace.find('\n', rename) - lineStart);
    // From rename("/a/f.tmp", "/a/f") = 0 this takes /a/f.tmp, the text between the first pair of
    // quotes.
    const size_t from = line.find("(\"") + 2;
    const std::string temp = line.substr(from, line.find('"', from) - from);
    // Matches a line such as fsync(5</a/f.tmp>) = 0, so a sync that failed does not count. The "<"
    // is left out of the search, which lets a path with a prefix in front match as well.
    if (trace.substr(0, lineStart).find(temp + ">) = 0") == std::string::npos) {
        *why = "the temporary " + temp + " was not synced before the rename onto " + file;
        return false;
    }
    const size_t next = trace.find('\n', rename);
    // The next rename ends the stretch searched for the folder's sync; without one it reaches to
    // the end of the trace.
    const size_t later = next == std::string::npos ? std::string::npos : trace.find("rename", next);
    const std::string after = next == std::string::npos
                                  ? ""
                                  : trace.substr(next, later == std::string::npos ? std::string::npos : later - next);
    if (after.find(folder + ">) = 0") == std::string::npos) {
        *why = "the folder " + folder + " was not synced after the rename onto " + file;
        return false;
    }
    return true;
}

}  // namespace vemo::test

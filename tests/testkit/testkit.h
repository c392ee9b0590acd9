// The test kit every test binary links: its main() puts each test process
// into the sandbox (a private copy-on-write copy of this machine, see
// tools/sandbox/sandbox.h) before any test case runs, so tests may write the
// real paths of the box (/etc, /tmp/lock, /usr/vemo, /dev ...) freely.
#ifndef VEMO_TESTKIT_H
#define VEMO_TESTKIT_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct termios;

namespace vemo::test {

// Where the project's sources and build output are (absolute).
std::string SourceDir();
std::string BinaryDir();

// The bytes of a stored or on-wire layout compared with its golden file,
// tests/golden/<name>.hex (a hex dump, 32 bytes a line): one file that the
// 64-bit and the 32-bit build must both write. With VEMO_GOLDEN_WRITE=1 in
// the environment the file is written from `bytes` instead.
void ExpectGolden(const std::string &name, const std::string &bytes);

// The compiler command that builds a shared library for the target of this
// test program (a fake library the product loads): "g++ -shared -fPIC",
// with -m32 in the i386 build.
std::vector<std::string> SharedLibraryCompiler();

// True when this process runs inside the sandbox. Without it main() skips
// every test case with the reason (they never run unsandboxed).
bool SandboxReady();

// Files. Parent directories are created as needed; an existing file is
// replaced. ReadFile of a missing file gives std::nullopt.
void WriteFile(const std::string &path, const std::string &content, mode_t mode = 0644);
std::optional<std::string> ReadFile(const std::string &path);
// The lines of a file, without their '\n'; none for a missing file.
std::vector<std::string> FileLines(const std::string &path);

// Standard output of a shell command line (for checking what the product
// wrote, e.g. with a Debian tool); *status gets pclose's status when given.
std::string ShellOutput(const std::string &cmd, int *status = nullptr);

// Moves a file's access and modification times (whole seconds) by `delta`
// (a failure fails the test); the inode number of a path, 0 when missing;
// whether db5.3_verify accepts a Berkeley DB file.
void Touch(const std::string &path, long delta = 10);
ino_t Inode(const std::string &path);
bool DbVerifies(const std::string &path);
bool Exists(const std::string &path);
void MakeDirs(const std::string &path, mode_t mode = 0755);
void RemoveTree(const std::string &path);
// Writes every {relative path, content} pair below root.
void WriteTree(const std::string &root, const std::vector<std::pair<std::string, std::string>> &files);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string &dir);

// Copies the box's shipped settings (the tree config/ of the sources, e.g.
// config/etc.defaults/vemo_scrambler.conf) to their places in the sandbox
// (nothing outside it). ShippedConfigEnvironment does it before every case
// of a test program that registers it.
void InstallShippedConfig();

class ShippedConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallShippedConfig(); }
};

// A fixed clock. A test program one of whose sources says
// VEMO_TEST_FIXED_CLOCK(); at file scope starts itself again with libfaketime
// preloaded (the shared main does it): FreezeClock then stops the wall clock
// of this process and its children at `seconds` since 1970 (UTC) until
// ReleaseClock; the monotonic clock keeps running, so time limits still end.
// Without a frozen clock the real one runs.
#define VEMO_TEST_FIXED_CLOCK() \
    [[maybe_unused]] static const bool vemo_test_fixed_clock_ = ::vemo::test::WantFixedClock()
bool WantFixedClock();
bool FixedClockWanted();
bool FixedClockAvailable();
void FreezeClock(long long seconds);
void ReleaseClock();

// Mounts (only inside the sandbox). They fail the current test on error.
void MountTmpfs(const std::string &path, unsigned long long size_bytes = 0, const std::string &source = "tmpfs");
void AddLoopDevices();
// Makes /dev/fuse (for FUSE mounts such as ntfs-3g).
void AddFuseDevice();
void MountRealSysfs();
// Binds a file holding `content` over `target` (a /proc file, say) for this
// process and its children.
void BindFileOver(const std::string &target, const std::string &content);
void EnterLoopbackNetns();

// A serial line: a pseudo-terminal whose slave end is bound over `target`
// (say /dev/ttyS1, created as an empty file when missing). The object holds
// the slave open too, so the line's settings and what was written outlive
// the product's close. Read() collects what the product wrote from the
// master; Settings() gives the line's settings as the product left them.
class FakeSerialLine {
public:
    explicit FakeSerialLine(const std::string &target);
    ~FakeSerialLine();
    FakeSerialLine(const FakeSerialLine &) = delete;
    FakeSerialLine &operator=(const FakeSerialLine &) = delete;
    bool Ok() const { return slave_ >= 0; }
    // Up to `want` bytes, waiting at most `timeout_ms` for them.
    std::string Read(size_t want, int timeout_ms = 5000);
    // False when the settings cannot be read.
    bool Settings(struct termios *tio) const;

private:
    int master_ = -1;
    int slave_ = -1;
};

// An image file attached to a free loop device (AddLoopDevices first) that
// detaches itself after its last user: the object holds the device open, and
// once it is gone and no mount of the device is left, the kernel lets the
// device go (also when the test process dies). Ok() tells whether it worked.
class LoopDevice {
public:
    explicit LoopDevice(const std::string &image);
    ~LoopDevice();
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;
    bool Ok() const { return fd_ >= 0; }
    int Number() const { return number_; }
    const std::string &Path() const { return path_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    int number_ = -1;
    std::string path_;
};

// A fake program installed at a real path. Every run appends one record of
// its argument vector (argv[0] first), the chosen environment variables and,
// when asked, what it read on standard input; it then prints `output`, runs
// `shell` (a /bin/sh snippet, may be empty) and exits with `status`.
struct FakeToolCall {
    std::vector<std::string> argv;
    std::map<std::string, std::optional<std::string>> env;
    std::string input;
};

struct FakeToolOptions {
    std::string output;
    int status = 0;
    std::vector<std::string> env;
    bool read_stdin = false;
    std::string shell;
};

class FakeTool {
public:
    FakeTool() = default;
    FakeTool(std::string path, std::string log) : path_(std::move(path)), log_(std::move(log)) {}
    const std::string &Path() const { return path_; }
    std::vector<FakeToolCall> Calls() const;
    // Each call's argv joined by single blanks, without argv[0].
    std::vector<std::string> CommandLines() const;
    void Clear() const;

private:
    std::string path_, log_;
};

FakeTool InstallFakeTool(const std::string &path, const FakeToolOptions &opt = {});

// Installs the stand-in tool build/tools/standin-<name> at `path` (the
// vendor's path) inside the sandbox. With `keep_original`, the machine's own
// program at `path` is copied there first (when it is not there yet), for
// stand-ins that hand some requests to it. Fails the current test on error.
void InstallStandin(const std::string &name, const std::string &path, const std::string &keep_original = "");

// Collects what the process sends to syslog: binds /dev/log in the sandbox
// and reads datagrams on a thread of its own until destroyed.
class SyslogCapture {
public:
    SyslogCapture();
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture &) = delete;
    SyslogCapture &operator=(const SyslogCapture &) = delete;
    // The message texts (after the "<pri>date tag: " header), oldest first.
    std::vector<std::string> Lines();
    bool Contains(const std::string &part);
    std::string Joined();
    void Clear();

private:
    void Drain(int timeout_ms);
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mu_;
    std::vector<std::string> lines_;
    std::thread reader_;
};

// A forked child kept in the background until Stop() or the end of the
// object (it is then killed and reaped). `setup` runs in the child first;
// the constructor waits for it, and Ready() tells whether it returned 0 (for
// example: the child now holds a lock the test wants to find taken).
class BackgroundChild {
public:
    explicit BackgroundChild(const std::function<int()> &setup);
    ~BackgroundChild() { Stop(); }
    BackgroundChild(const BackgroundChild &) = delete;
    BackgroundChild &operator=(const BackgroundChild &) = delete;
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    void Stop();

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A process whose argv[0] is `argv0` (a sleeping /bin/sleep in a session of
// its own), for the process-list and pid-file checks of the product; run as
// `uid` (with kOtherGid) when that is not root.
class FakeProcess {
public:
    explicit FakeProcess(const std::string &argv0, uid_t uid = 0);
    ~FakeProcess() { Stop(); }
    FakeProcess(const FakeProcess &) = delete;
    FakeProcess &operator=(const FakeProcess &) = delete;
    pid_t Pid() const { return pid_; }
    void WritePidFile(const std::string &path) const;
    void Stop();

private:
    pid_t pid_ = -1;
};

// Runs fn in a forked child and returns its wait status (-1 on fork failure).
// The child ends with _exit(fn()).
int RunInChild(const std::function<int()> &fn);
// The same with a deadline: a child still running after `seconds` is killed
// and reaped, and the result is kChildTimedOut.
constexpr int kChildTimedOut = -2;
int RunInChildWithin(double seconds, const std::function<int()> &fn);
// Runs fn(i) for i in 0..n-1 in n forked children released together (each
// waits until all are made) and ends each with _exit(fn(i)); true when all
// n were made and every one ended with 0.
bool InProcessesAtOnce(int n, const std::function<int(int)> &fn);

// The local user the attack tests act as: a uid and gid that own nothing on
// the box, as a user who logs in over SSH would.
constexpr uid_t kOtherUid = 1000;
constexpr gid_t kOtherGid = 1000;

// Drops the calling process to uid and gid, with no supplementary groups;
// 0, or -1 with errno. Meant for a forked child: there is no way back.
int DropToUser(uid_t uid, gid_t gid);

// Runs fn in a forked child as uid and gid and returns its wait status; a
// child that could not drop its rights exits 126 without running fn.
int RunAsUser(uid_t uid, gid_t gid, const std::function<int()> &fn);

// A forked child that, as uid and gid, runs step again and again until Stop()
// or the end of the object (it is then killed and reaped): the other side of
// a race that a test runs against the product. The constructor returns once
// the child has dropped its rights; Ready() tells whether it could.
class UserLoop {
public:
    UserLoop(uid_t uid, gid_t gid, const std::function<void()> &step);
    ~UserLoop() { Stop(); }
    UserLoop(const UserLoop &) = delete;
    UserLoop &operator=(const UserLoop &) = delete;
    bool Ready() const { return ready_; }
    void Stop();

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Runs this test program again under strace for the one test `test` (its
// full gtest name), with `marker`=1 in its environment so that the run
// knows to do its writes and stop, tracing fsync, fdatasync and the
// renames with each descriptor's path. The trace's text, or "" with the
// reason in *why. A sanitized build's traced run goes without
// LeakSanitizer, which cannot run under ptrace.
std::string TraceSelf(const std::string &test, const char *marker, std::string *why);

// In such a trace: true when the last rename onto `file` had its source
// synced before it and `folder` synced after it (before any later rename
// of the trace), so that a power cut keeps the new file; else false with
// what was missing in *why. strace names files by their path, which in the
// sandbox may carry a prefix.
bool RenameSynced(const std::string &trace, const std::string &file, const std::string &folder, std::string *why);

}  // namespace vemo::test

#endif

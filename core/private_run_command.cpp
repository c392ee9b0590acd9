// vemo::RunCommand: spawn without a shell, optional captured output,
// input and time limit.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"

namespace vemo {
namespace {

long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Starts the program as a session leader with the standard streams given
// (-1: /dev/null), every other descriptor closed, SIGPIPE and SIGCHLD at
// their defaults and the working directory opt.cwd. posix_spawn starts it
// without copying this process's memory (a fork of a large caller costs a
// fault for every page either side touches before the exec). The pid, or
// -1; a program that cannot be run (or a working directory that cannot be
// entered) gives a child that exits 127, as a failed exec after a fork
// would.
pid_t Spawn(const std::vector<std::string> &argv, const RunOptions &opt, int in_fd, int out_fd, int err_fd)
{
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&fa) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return -1;
    }
    if (err_fd < 0 && opt.merge_stderr && out_fd >= 0) err_fd = out_fd;
    const int from[3] = {in_fd, out_fd, err_fd};
    bool ok = true;
    for (int target = 0; target < 3; target++) {
        if (from[target] >= 0) ok = ok && posix_spawn_file_actions_adddup2(&fa, from[target], target) == 0;
        else ok = ok && posix_spawn_file_actions_addopen(&fa, target, "/dev/null", O_RDWR, 0) == 0;
    }
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&fa, 3) == 0;
    if (opt.cwd) ok = ok && posix_spawn_file_actions_addchdir_np(&fa, opt.cwd) == 0;
    sigset_t dfl;
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    sigaddset(&dfl, SIGCHLD);
    ok = ok && posix_spawnattr_setsigdefault(&attr, &dfl) == 0;
    ok = ok && posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF) == 0;

    std::vector<char *> args;
    for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    if (opt.env) {
        for (auto &e : *opt.env) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
    }
    char **env = opt.env ? envp.data() : environ;
    pid_t pid = -1;
    int rc = ok ? -1 : EINVAL;
    if (ok) {
        // Without a '/' the program is looked up in PATH (this process's).
        if (argv[0].find('/') == std::string::npos) rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), env);
        else rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), env);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc == 0) return pid;
    if (rc == EAGAIN || rc == ENOMEM || rc == EINVAL) return -1;
    // The program could not be run: a child that ends with 127 stands for
    // it, so callers see what they saw when the exec failed after a fork.
    pid = fork();
    if (pid == 0) _exit(127);
    return pid;
}

// Appends what was read, up to `limit` bytes in all; false when the text
// would pass the limit (what fits is kept).
bool Keep(std::string &into, const char *buf, size_t got, size_t limit)
{
    const size_t room = into.size() < limit ? limit - into.size() : 0;
    into.append(buf, got < room ? got : room);
    return got <= room;
}

}  // namespace

int RunCommand(const std::vector<std::string> &argv, const RunOptions &opt)
{
    if (argv.empty() || argv[0].empty()) return -1;
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
    if (opt.input && pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    UniqueFd in_r(in_pipe[0]), in_w(in_pipe[1]);
    if (opt.output && pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
    UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
    int err_pipe[2] = {-1, -1};
    if (opt.error_output && pipe2(err_pipe, O_CLOEXEC) != 0) return -1;
    UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);
    UniqueFd file_w;
    if (opt.output_file && !opt.output) {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (opt.append_output ? O_APPEND : O_TRUNC);
        file_w.reset(open(opt.output_file, flags, 0600));
        if (!file_w.valid()) return -1;
    }

    // A caller that ignores SIGCHLD would lose the child's status.
    struct sigaction dfl = {}, old_chld;
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, &old_chld);

    pid_t pid = Spawn(argv, opt, in_r.get(), file_w.valid() ? file_w.get() : out_w.get(), err_w.get());
    if (pid < 0) {
        sigaction(SIGCHLD, &old_chld, nullptr);
        return -1;
    }
    in_r.reset();
    out_w.reset();
    err_w.reset();
    file_w.reset();
    if (opt.output) opt.output->clear();
    if (opt.error_output) opt.error_output->clear();
    if (opt.timed_out) *opt.timed_out = false;

    size_t written = 0;
    if (opt.input && opt.input->empty()) in_w.reset();
    // A child that ends without reading all of its input must not end us
    // with SIGPIPE: the write then fails with EPIPE instead.
    struct sigaction ign_pipe = {}, old_pipe = {};
    const bool feeding = in_w.valid();
    if (feeding) {
        fcntl(in_w.get(), F_SETFL, O_NONBLOCK);
        ign_pipe.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ign_pipe, &old_pipe);
    }
    long long deadline = opt.timeout_seconds > 0 ? NowMs() + opt.timeout_seconds * 1000LL : 0;
    bool killed = false, overflow = false;
    int status = 0;
    for (;;) {
        struct pollfd p[3];
        int n = 0;
        if (out_r.valid()) p[n++] = {out_r.get(), POLLIN, 0};
        if (err_r.valid()) p[n++] = {err_r.get(), POLLIN, 0};
        if (in_w.valid()) p[n++] = {in_w.get(), POLLOUT, 0};
        if (n == 0) break;
        int wait_ms = -1;
        if (deadline) {
            long long left = deadline - NowMs();
            if (left <= 0) {
                killed = true;
                break;
            }
            wait_ms = static_cast<int>(left);
        }
        int r = poll(p, n, wait_ms);
        if (r < 0 && errno != EINTR) break;
        for (int i = 0; i < n && r > 0; i++) {
            if (!p[i].revents) continue;
            if (p[i].fd == out_r.get() || p[i].fd == err_r.get()) {
                UniqueFd &from = p[i].fd == out_r.get() ? out_r : err_r;
                std::string *into = p[i].fd == out_r.get() ? opt.output : opt.error_output;
                char buf[4096];
                ssize_t got = read(from.get(), buf, sizeof buf);
                if (got > 0 && !Keep(*into, buf, static_cast<size_t>(got), opt.output_limit)) {
                    VEMO_LOG("%s wrote more than %zu bytes of output, ended", argv[0].c_str(), opt.output_limit);
                    overflow = true;
                    break;
                }
                if (got == 0 || (got < 0 && errno != EINTR)) from.reset();
            } else {
                ssize_t put = write(in_w.get(), opt.input->data() + written, opt.input->size() - written);
                if (put > 0) written += put;
                if (put < 0 && errno != EAGAIN && errno != EINTR) in_w.reset();
                if (written >= opt.input->size()) in_w.reset();
            }
        }
        if (overflow) {
            killed = true;
            break;
        }
    }
    in_w.reset();
    if (feeding) sigaction(SIGPIPE, &old_pipe, nullptr);
    // Output closed (or never captured): wait for the end, within the limit.
    while (!killed) {
        pid_t w = waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) {
            sigaction(SIGCHLD, &old_chld, nullptr);
            return -1;
        }
        if (deadline) {
            if (NowMs() >= deadline) killed = true;
            else usleep(10000);
        }
    }
    if (killed) {
        kill(-pid, SIGTERM);
        kill(pid, SIGTERM);
        usleep(500);
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (opt.timed_out && !overflow) *opt.timed_out = true;
    }
    sigaction(SIGCHLD, &old_chld, nullptr);
    if (killed || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vemo

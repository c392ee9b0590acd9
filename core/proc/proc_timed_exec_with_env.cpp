// VLIBCProcTimedExecWithEnv: run a program in its own session and end its
// whole process group when the time limit passes.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

namespace {

constexpr int kMaxArgs = 30;

// The self-pipe: SIGCHLD writes one byte so that the wait below wakes up.
int g_selfPipe[2] = {-1, -1};

void OnSigchld(int)
{
    int saved = errno;
    char b = 0;
    if (g_selfPipe[1] >= 0) {
        ssize_t r = write(g_selfPipe[1], &b, 1);
        (void)r;
    }
    errno = saved;
}

void DrainSelfPipe()
{
    char buf[4096];
    while (read(g_selfPipe[0], buf, sizeof buf) > 0) {
    }
}

long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void KillGroup(pid_t pid, int sig)
{
    kill(-pid, sig);  // the child leads its own session and group
    kill(pid, sig);   // in case it had not got that far yet
}

enum class Outcome { kExited, kTimedOut, kFailed };

// Waits for `pid` until `deadline`: every wake-up (our SIGCHLD, another
// child's, any other signal) checks the child without blocking and goes
// back to waiting for the time that is left.
Outcome WaitWithLimit(pid_t pid, long long deadline, int *status)
{
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return Outcome::kExited;
        if (r < 0 && errno != EINTR) {
            VEMO_LOG("waitpid(%d) failed, errno=%m", (int)pid);
            return Outcome::kFailed;
        }
        long long left = deadline - NowMs();
        if (left <= 0) break;
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(g_selfPipe[0], &rd);
        struct timeval tv = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        int n = select(g_selfPipe[0] + 1, &rd, nullptr, nullptr, &tv);
        if (n > 0) DrainSelfPipe();
    }
    KillGroup(pid, SIGTERM);
    usleep(500);
    KillGroup(pid, SIGKILL);
    if (vemo::WaitPidRetry(pid, status, 0) != pid) VEMO_LOG("waitpid(%d) failed, errno=%m", (int)pid);
    return Outcome::kTimedOut;
}

int TimedRun(unsigned long ulSecTimeout, char *const argv[])
{
    vemo::SigchldWaitGuard sigchld;  // also puts back the caller's action at the end
    if (pipe2(g_selfPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        VEMO_LOG("pipe failed, errno=%m");
        g_selfPipe[0] = g_selfPipe[1] = -1;
        return -1;
    }
    struct sigaction act = {};
    act.sa_handler = OnSigchld;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(SIGCHLD, &act, nullptr);

    // A caller that blocks SIGCHLD would leave the wait blind until the limit.
    sigset_t chld, oldmask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &chld, &oldmask);

    const unsigned long long limitMs = static_cast<unsigned long long>(ulSecTimeout) * 1000ULL;
    const long long deadline =
        NowMs() +
        static_cast<long long>(limitMs > 100ULL * 365 * 24 * 3600 * 1000 ? 100ULL * 365 * 24 * 3600 * 1000 : limitMs);

    int ret = -1;
    pid_t pid = fork();
    if (pid < 0) {
        VEMO_LOG("fork error, errno=%m");
    } else if (pid == 0) {
        sigprocmask(SIG_SETMASK, &oldmask, nullptr);
        vemo::ChildStdioToDevNull();
        VLIBCFileLockCloseAll();
        setsid();
        if (chdir("/") != 0) _exit(255);
        execv(argv[0], argv);
        _exit(255);
    } else {
        int status = 0;
        switch (WaitWithLimit(pid, deadline, &status)) {
        case Outcome::kExited:
            ret = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        case Outcome::kTimedOut:
            VEMO_LOG("%s timed out after %lu seconds, killed", argv[0], ulSecTimeout);
            VEMO_SET_ERR(VLIBERR_TIMEOUT_KILLED);
            ret = 0;
            break;
        case Outcome::kFailed:
            ret = -1;
            break;
        }
    }

    sigprocmask(SIG_SETMASK, &oldmask, nullptr);
    sigaction(SIGCHLD, &sigchld.Saved(), nullptr);
    close(g_selfPipe[0]);
    close(g_selfPipe[1]);
    g_selfPipe[0] = g_selfPipe[1] = -1;
    return ret;
}

}  // namespace

extern "C" int VLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...)
{
    if (!VEMO_ARG_OK(0 < ulSecTimeout, ulSecTimeout)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != szfProg, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 != *szfProg, 0)) {
        return -1;
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(szfProg));
    va_list ap;
    va_start(ap, szfProg);
    for (int i = 0; i < kMaxArgs; i++) {
        char *a = va_arg(ap, char *);
        if (!a) break;
        argv.push_back(a);
    }
    va_end(ap);
    argv.push_back(nullptr);

    int ret = TimedRun(ulSecTimeout, argv.data());
    if (ret == -1) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return ret;
}

// Helpers of the process functions: SIGCHLD while waiting, /dev/null set-up
// of children, the process list.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "private/vemo_file.h"
#include "private/vemo_number.h"
#include "private/vemo_fd.h"
#include "vemo_proc.h"

namespace vemo {

// Covers both ends of a child's life, quiet streams at its start and a dependable wait at its end,
// and reads the process list from /proc. The guard saves the SIGCHLD action and adjusts it so that
// an ended child stays a zombie until waitpid collects it; the destructor puts the saved action
// back, so a guard has to exist before fork and outlive the wait. ListProcesses takes the user ids
// of each record from ReadUsers, and IsCallersOwnProcess later judges a record by them.
SigchldWaitGuard::SigchldWaitGuard()
{
    if (sigaction(SIGCHLD, nullptr, &old_) != 0) return;
    saved_ = true;
    struct sigaction act = old_;
    act.sa_flags &= ~SA_NOCLDWAIT;
    // The handler shares storage with the SA_SIGINFO one, so it is compared only without that
    // flag. An ignored SIGCHLD would make the kernel reap the child itself and waitpid fail with
    // ECHILD.
    if (!(act.sa_flags & SA_SIGINFO) && act.sa_handler == SIG_IGN) act.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &act, nullptr);
}

SigchldWaitGuard::~SigchldWaitGuard()
{
    if (saved_) sigaction(SIGCHLD, &old_, nullptr);
}

void ChildStdioToDevNull()
{
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    // With stream 0, 1 or 2 closed beforehand, open may return that very number, and closing it
    // would undo the set-up.
    if (fd > 2) close(fd);
}

pid_t WaitPidRetry(pid_t pid, int *status, int options)
{
    pid_t r;
    do {
        r = waitpid(pid, status, options);
    } while (r < 0 && errno == EINTR);
    return r;
}

namespace {

// The real and effective user of "Uid:\t<real>\t<effective>\t..." in a
// status file.
bool ReadUsers(const char *path, uid_t *ruid, uid_t *euid)
{
    std::string text;
    if (!ReadWholeFile(path, text, 64 * 1024)) return false;
    // The newline ties the key to the start of a line; the scan then begins one character later,
    // at the key itself.
    const size_t at = text.find("\nUid:");
    if (at == std::string::npos) return false;
    unsigned long r = 0, e = 0;
    if (sscanf(text.c_str() + at + 1, "Uid:%lu%lu", &r, &e) != 2) return false;
    *ruid = static_cast<uid_t>(r);
    *euid = static_cast<uid_t>(e);
    return true;
}

}  // namespace

bool IsCallersOwnProcess(const ProcessLine &p)
{
    const uid_t me = geteuid();
    // Processes of root pass as well as those of the effective user. Both ids must agree: for
    // caller 1000, a set-user-id program with real 1000 and effective 0 fails both tests.
    return (p.ruid == 0 && p.euid == 0) || (p.ruid == me && p.euid == me);
}

bool ListProcesses(std::vector<ProcessLine> *out)
{
    DIR *dir = opendir("/proc");
    if (!dir) return false;
    out->clear();
    while (struct dirent *de = readdir(dir)) {
        const char *p = de->d_name;
        if (!isdigit(static_cast<unsigned char>(*p))) continue;
        uint64_t pid = 0;
        if (!ParseDecimal(p, 0x7fffffff, pid) || pid == 0) continue;
        std::string base = std::string("/proc/") + p, text;
        ProcessLine line{static_cast<int>(pid), {}, 0, 0};
        if (!ReadUsers((base + "/status").c_str(), &line.ruid, &line.euid)) continue;  // ended meanwhile
        if (ReadWholeFile((base + "/cmdline").c_str(), text) && !text.empty()) {
            while (!text.empty() && text.back() == '\0') text.pop_back();
            // Trailing NULs are gone by now, so only separators turn into blanks: "sleep\0"
            // followed by "10\0" becomes "sleep 10".
            for (char &c : text)
                if (c == '\0') c = ' ';
            line.command = text;
        } else if (ReadWholeFile((base + "/comm").c_str(), text)) {
            if (!text.empty() && text.back() == '\n') text.pop_back();
            // Kernel threads have an empty command line; their short name goes in brackets, as ps
            // shows it.
            line.command = "[" + text + "]";
        } else {
            continue;  // ended meanwhile
        }
        out->push_back(std::move(line));
    }
    closedir(dir);
    return true;
}

}  // namespace vemo

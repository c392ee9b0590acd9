// Helpers shared by the process functions of the core library.
#ifndef VEMO_PRIVATE_PROC_H
#define VEMO_PRIVATE_PROC_H

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vemo {

// For the length of a run that waits for its child: SIGCHLD may neither be
// ignored nor carry SA_NOCLDWAIT (either would reap the child behind our
// back and turn its failure into ECHILD). The caller's action is put back
// when the guard ends, SA_NOCLDWAIT included.
class SigchldWaitGuard {
public:
    SigchldWaitGuard();
    ~SigchldWaitGuard();
    SigchldWaitGuard(const SigchldWaitGuard &) = delete;
    SigchldWaitGuard &operator=(const SigchldWaitGuard &) = delete;
    const struct sigaction &Saved() const { return old_; }

private:
    struct sigaction old_ = {};
    bool saved_ = false;
};

// In a child: standard input, output and error on /dev/null.
void ChildStdioToDevNull();

// waitpid for one pid, repeating after EINTR.
pid_t WaitPidRetry(pid_t pid, int *status, int options);

// One line of the process list: the pid, its command line (arguments
// joined by blanks; "[name]" for a process without one) and its real and
// effective user.
struct ProcessLine {
    int pid;
    std::string command;
    uid_t ruid;
    uid_t euid;
};

// Reads the process list from /proc. False when /proc cannot be read.
bool ListProcesses(std::vector<ProcessLine> *out);

// True for a process the caller may take for one of the system's own: run
// by root, or by the caller's own user, with the same real and effective
// user. Any local user can start a program under any command line (a
// renamed sleep called "resize2fs"), so a lookup by name counts no other
// user's process. The users are read from the process's status, which the
// process cannot change, not from the owners of its files in /proc (root
// for any process that makes itself undumpable).
bool IsCallersOwnProcess(const ProcessLine &p);

}  // namespace vemo

#endif

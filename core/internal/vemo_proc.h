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

// One line of the process list: the pid and its command line (arguments
// joined by blanks; "[name]" for a process without one).
struct ProcessLine {
    int pid;
    std::string command;
};

// Reads the process list from /proc. False when /proc cannot be read.
bool ListProcesses(std::vector<ProcessLine> *out);

}  // namespace vemo

#endif

/* Running outside programs without a shell, fork helpers and small process
 * queries (/proc status, process list, pid files, kernel modules).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VLIBCProcTimedExecWithEnv
 * replaces the process's SIGCHLD handler while it waits. */
#ifndef VLIBC_PROC_H
#define VLIBC_PROC_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One process as read from /proc/<pid>/status; one heap block made by
 * VLIBCProcGetByPid and freed by VLIBCProcInfoFree. */
typedef struct ProcInfo {
    int pid;       /* the process */
    int ppid;      /* its parent */
    char name[16]; /* the command name, NUL-terminated */
    char state;    /* the state letter */
    int uid;       /* real user id */
    int gid;       /* real group id */
    int euid;      /* effective user id */
    int egid;      /* effective group id */
} ProcInfo;

/* The clean run: runs `szProg` with up to four arguments (the list ends at
 * the first NULL) in a child with its standard streams on /dev/null, the
 * parent's lock files closed, a new session, "/" as its directory and only
 * PATH in its environment, and waits for it. The exit status 0 to 255 (255
 * when the program cannot be run), or -1 (0x2A00) when no child could be
 * made or waited for or a signal ended it. */
int VLIBCProcExec(const char *szProg, ...) __attribute__((sentinel));

/* Runs `szProg` with the caller's argument vector (argv[0] included,
 * NULL-terminated) and environment, standard streams on /dev/null. With
 * `blWait`: the exit status, or -1. Without: 0 once forked (the caller reaps
 * the child); -1 when fork fails. */
int VLIBCProcExecv(const char *szProg, char *const argv[], int blWait);

/* Runs `szfProg` with the arguments up to the NULL (at most 30) in a new
 * session, standard streams on /dev/null, lock files closed, environment
 * kept, for at most `ulSecTimeout` seconds (above 0). The exit status; at the
 * limit the child's process group gets SIGTERM and then SIGKILL, 0x2E00 is
 * set and 0 is returned, so callers that must tell a time-out from success
 * test the error code for 0x2E00. -1 (0x2A00) when the child could not be
 * made or waited for or a signal ended it; -1 (0x0D00) for bad arguments. */
int VLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...) __attribute__((sentinel));

/* fork() with the child's standard streams on /dev/null; fork's result. */
pid_t VLIBCProcFork(void);

/* Starts a detached worker: 1 in the caller (its intermediate child reaped),
 * 0 in the grandchild (standard streams on /dev/null, re-parented to init,
 * one second after the fork), -1 when the first fork fails. */
int VLIBCProcForkNoWaitChild(void);

/* Reads /proc/<pid>/status into a new record stored at *ppInfo. 0, or -1
 * (0x0D00 bad arguments, 0x0200 out of memory, 0x8100 unreadable or
 * unparsable status). */
int VLIBCProcGetByPid(int pid, ProcInfo **ppInfo);

/* Frees a record of VLIBCProcGetByPid; NULL accepted. */
void VLIBCProcInfoFree(ProcInfo *pInfo);

/* 1 when the process exists (signal 0 succeeds or is refused), else 0. */
int VLIBCProcIsPidAlive(int pid);

/* 1 when VLIBCPs finds at least one process of that name, else 0. */
int VLIBCProcIsProcAlive(const char *szName);

/* 1 when a process list line holds the name, else 0. Like VLIBCPs, it
 * counts only processes of root and of the caller's own user (real and
 * effective user alike): a name on another user's process says nothing. */
int VLIBCProcIsRunning(const char *szName);

/* Counts the processes whose process list line holds `szName` and stores
 * the pids of the first `capacity` of them. The count (also beyond the
 * capacity), or -1 (0x0A00 when the list cannot be read). Only processes
 * whose real and effective user are both root, or both the caller's, are
 * counted: any user can run a program under any command line. */
int VLIBCPs(const char *szName, int *pids, int capacity);

/* 1 when /sys/module/<name> is a directory, 0 when it is missing, -1 on
 * error (0x0D00, 0x2700, 0xA000). */
int VLIBCProcModuleIsLoad(const char *szModule);

/* Writes the own pid as "%u\n" (file created or truncated). 0, or -1. */
int VLIBCProcPidFileWrite(const char *szPath);

/* The pid in the file; 0 when it holds no number; -1 when unreadable. */
int VLIBCProcPidFileRead(const char *szPath);

/* Sends `sig` (>= 0) to the pid in the file. 0, or -1 (0x0D00 bad
 * arguments, 0x0900 no pid in the file, 0x8100 kill failed). */
int VLIBCProcSignalByPidFile(const char *szPath, int sig);

/* 1 when signal 0 reaches the pid in the file, else 0. */
int VLIBCProcIsAliveByPidFile(const char *szPath);

/* Writes a backslash before every character of `szText` into `szOut`
 * (2 x length + 1 bytes needed). 0, or -1 when it does not fit (the output
 * is then cut and terminated). Kept for old callers; commands are run from
 * argument vectors, never from shell lines built with it. */
int VLIBCProcArgEscape(const char *szText, char *szOut, size_t cbOut);

#ifdef __cplusplus
}
#endif

#endif

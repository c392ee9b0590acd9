// UPDTRunLockTake: the lock that keeps a second updater from running while
// one runs.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "updater/updt_run_lock.h"

namespace {

// The process id the holder wrote into the lock file; 0 when unreadable.
pid_t RecordedHolder(int fd)
{
    char buf[32] = {};
    ssize_t n = vemo::PreadFull(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char *end = nullptr;
    long pid = strtol(buf, &end, 10);
    return end != buf && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

extern "C" int UPDTRunLockTake(pid_t *pHolder)
{
    if (pHolder) *pHolder = 0;
    // Kept open (close-on-exec) for the rest of the process: closing it
    // would give the lock away.
    static int held = -1;
    if (held >= 0) return 1;
    vemo::UniqueFd fd(open(UPDT_RUN_LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid()) return -1;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
        errno = EPERM;
        return -1;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return -1;
        if (pHolder) *pHolder = RecordedHolder(fd.get());
        return 0;
    }
    char line[32];
    int len = snprintf(line, sizeof line, "%d\n", static_cast<int>(getpid()));
    // Only a help for the log of the next one: the lock is the flock.
    if (ftruncate(fd.get(), 0) != 0 || !vemo::PwriteFull(fd.get(), line, static_cast<size_t>(len), 0))
        VEMO_LOG("fail to record the updater's pid in %s [%m]", UPDT_RUN_LOCK_FILE);
    held = fd.release();
    return 1;
}

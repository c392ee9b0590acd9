// space_lock: takes the storage action lock of one kind.
#include <errno.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/scaled_sleep.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_space_dir.h"
#include "vemo_space_lock.h"
#include "vemo_space_sem.h"

namespace {

using vemo::spaces::SemArg;

// The project number the locks were always keyed with.
constexpr int kProject = 0;

// The key of the kind's lock file, made empty (0600: root's alone) when it
// is missing: ftok's key, from the status of the file opened in its folder
// (a link or a FIFO at the name is refused, never followed). -1 when it
// cannot be made.
key_t LockKey(const char *path)
{
    struct stat st;
    vemo::UniqueFd fd = vemo::EntryOpen(path, O_RDONLY | O_NONBLOCK);
    if (!fd.valid() && errno == ENOENT) {
        fd = vemo::EntryOpen(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0600);
        if (fd.valid()) fchmod(fd.get(), 0600);
        else if (errno == EEXIST) fd = vemo::EntryOpen(path, O_RDONLY | O_NONBLOCK);
    }
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_LOG("failed to fopen(%s), errno=%m", path);
        return -1;
    }
    // As ftok(3) makes it: the low bits of the inode and the device and
    // the project number, so every taker of the lock finds the same set.
    return static_cast<key_t>((st.st_ino & 0xffff) | ((st.st_dev & 0xff) << 16) | ((kProject & 0xff) << 24));
}

// One take of the semaphore: 0, or -1 with errno (EAGAIN at the time-out).
int TakeOnce(int semId, int timeout)
{
    struct sembuf op = {0, -1, SEM_UNDO};
    if (timeout < 0) return semop(semId, &op, 1);
    const unsigned long long ms =
        vemo::platform::ScaledMilliseconds(static_cast<unsigned long long>(timeout) * 1000ULL);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    return semtimedop(semId, &op, 1, &ts);
}

// A set still at 0 that nobody ever took: its creator died between making
// it and setting it free. Sets it free; true when it was such a set.
bool RecoverUnsetSet(int semId)
{
    struct semid_ds ds;
    SemArg arg;
    arg.buf = &ds;
    if (semctl(semId, 0, IPC_STAT, arg) != 0) return false;
    if (ds.sem_otime != 0 || semctl(semId, 0, GETVAL) != 0) return false;
    arg.val = 1;
    return semctl(semId, 0, SETVAL, arg) == 0;
}

}  // namespace

extern "C" int space_lock(int kind, int timeout)
try {
    if (!vemo::spaces::RootFolderReady(SPACE_TMP_FOLDER, 0755, VEMO_HERE) ||
        !vemo::spaces::RootFolderReady(SPACE_LOCK_FOLDER, 0755, VEMO_HERE))
        return -1;
    const char *path = space_lock_path_get(kind);
    if (!path) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const key_t key = LockKey(path);
    if (key == -1) {
        VEMO_LOG("failed to ftok(%s), errno=%m", path);
        return -1;
    }
    int semId = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (semId >= 0) {
        SemArg arg;
        arg.val = 1;
        if (semctl(semId, 0, SETVAL, arg) != 0) {
            VEMO_LOG("semctl fail (%s) errno = %m", path);
            return -1;
        }
    } else if (errno == EEXIST) {
        semId = semget(key, 1, 0666);
        if (semId < 0) {
            VEMO_LOG("semget fail (%s) errno = %m", path);
            return -1;
        }
    } else {
        return -1;
    }
    int rc = TakeOnce(semId, timeout);
    if (rc != 0 && errno == EAGAIN && RecoverUnsetSet(semId)) rc = TakeOnce(semId, timeout);
    if (rc != 0) {
        if (errno == EAGAIN) {
            VEMO_SET_ERR(VLIBERR_TIMEOUT_KILLED);
            return -1;
        }
        VEMO_LOG("semop fail semid %X errno = %m\n", semId);
        return -1;
    }
    return semId;
}
VEMO_GUARD_END(-1)

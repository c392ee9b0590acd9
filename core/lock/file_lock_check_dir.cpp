// VLIBCFileLockCheckDir: the lock directory and every lock file exist.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vlibc_lock.h"

#include "vemo_lock_table.h"
#include "private/vemo_log.h"

namespace {

constexpr mode_t kLockFileMode = 0600;

// The directory must be our own: a real directory (no link), owned by root
// and writable by nobody else, so that no one can swap lock files under us.
bool LockDirSafe(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

}  // namespace

extern "C" int VLIBCFileLockCheckDir(void)
{
    struct stat st;
    if (lstat(VLIBC_LOCK_DIR, &st) != 0) {
        if (errno != ENOENT) {
            VEMO_LOG("lstat(%s) failed, errno=%m", VLIBC_LOCK_DIR);
            VEMO_SET_ERR(VLIBERR_LOCK_DIR);
            return -1;
        }
        if (mkdir(VLIBC_LOCK_DIR, 0700) == 0) {
            if (chmod(VLIBC_LOCK_DIR, 0755) != 0) {
                VEMO_LOG("chmod(%s) failed, errno=%m", VLIBC_LOCK_DIR);
                VEMO_SET_ERR(VLIBERR_LOCK_DIR);
                return -1;
            }
        } else if (errno != EEXIST) {
            VEMO_LOG("mkdir(%s) failed, errno=%m", VLIBC_LOCK_DIR);
            VEMO_SET_ERR(VLIBERR_LOCK_DIR);
            return -1;
        }
        // Another process may have made it meanwhile: judge what is there.
        if (lstat(VLIBC_LOCK_DIR, &st) != 0) {
            VEMO_LOG("lstat(%s) failed, errno=%m", VLIBC_LOCK_DIR);
            VEMO_SET_ERR(VLIBERR_LOCK_DIR);
            return -1;
        }
    }
    if (!LockDirSafe(st)) {
        VEMO_LOG("%s must be a directory of root not writable by others (mode %04o, uid %u)", VLIBC_LOCK_DIR,
                 (unsigned)(st.st_mode & 07777), (unsigned)st.st_uid);
        VEMO_SET_ERR(VLIBERR_LOCK_DIR);
        return -1;
    }

    // The lock files are root's alone: a user who could open one could hold
    // its lock and stall every writer that takes it. (Every taker runs as
    // root.) A file an older build made readable for all is narrowed.
    for (const vemo::FileLockEntry *row = vemo::g_fileLockTable; row->bit; row++) {
        if (lstat(row->path, &st) == 0 && S_ISREG(st.st_mode)) {
            if ((st.st_mode & 077) != 0 && chmod(row->path, kLockFileMode) != 0)
                VEMO_LOG("chmod(%s) failed, errno=%m", row->path);
            continue;
        }
        // O_NOFOLLOW: a link in place of a lock file is refused, not followed.
        int fd = open(row->path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLockFileMode);
        if (fd < 0) {
            VEMO_LOG("Failed to create %s, errno=%m", row->path);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        close(fd);
    }
    return 0;
}

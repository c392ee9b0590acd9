// virtual_space_layer_lock: takes the lock of the layer status file.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scaled_sleep.h"
#include "vemo_vspace_table.h"

namespace {

// Opens the lock file for writing (created or emptied) without following a
// link, and only when it is a regular file of this user with no other name.
FILE *OpenLockFile()
{
    int fd = open(VSPACE_LAYER_LOCK_FILE, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
        ftruncate(fd, 0) != 0) {
        if (errno == 0) errno = EPERM;
        const int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) close(fd);
    return fp;
}

}  // namespace

extern "C" int virtual_space_layer_lock(int operation, FILE **ppHolder)
{
    if (!VEMO_ARG_OK(0 != operation && NULL != ppHolder, operation)) return -1;
    errno = 0;
    FILE *fp = OpenLockFile();
    if (!fp) {
        VEMO_LOG("failed to fopen %s, errno=%m", VSPACE_LAYER_LOCK_FILE);
        return -1;
    }
    for (int attempt = 1; attempt <= vemo::vspace::kLockAttempts; attempt++) {
        if (flock(fileno(fp), operation | LOCK_NB) == 0) {
            *ppHolder = fp;
            return 0;
        }
        VEMO_LOG("failed to lock %s, errno=%m", VSPACE_LAYER_LOCK_FILE);
        if (attempt < vemo::vspace::kLockAttempts) vemo::platform::ScaledSleepMs(vemo::vspace::kLockPauseMs);
    }
    fclose(fp);
    return -1;
}

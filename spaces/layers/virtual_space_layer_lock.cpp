// virtual_space_layer_lock: takes the lock of the layer status file.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/scaled_sleep.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "vemo_vspace_table.h"

namespace {

// Opens the lock file for writing (created or emptied). It has a fixed
// name in /tmp: anything there but root's own file is removed and the file
// made anew, 0600 (a user who could open it could hold the lock).
FILE *OpenLockFile()
{
    vemo::UniqueFd fd = vemo::FixedFileOpenWrite(VSPACE_LAYER_LOCK_FILE, O_WRONLY | O_TRUNC, 0600);
    if (!fd.valid()) return nullptr;
    FILE *fp = fdopen(fd.get(), "w");
    if (fp) fd.release();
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
        VEMO_SET_ERR(VLIBERR_OPEN);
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

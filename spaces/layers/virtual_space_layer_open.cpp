// virtual_space_layer_open: the layer status file under the exclusive lock.
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "vemo_vspace_table.h"

namespace {

// open(2) flags of an fopen mode ("r", "w", "a", with "+" and "e" / "b").
int OpenFlags(const char *szMode)
{
    const bool plus = strchr(szMode, '+') != nullptr;
    switch (szMode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

}  // namespace

extern "C" FILE *virtual_space_layer_open(FILE **ppHolder, const char *szMode)
{
    if (!VEMO_ARG_OK(NULL != ppHolder && NULL != szMode, 0)) return nullptr;
    const int flags = OpenFlags(szMode);
    if (!VEMO_ARG_OK(0 <= flags, flags)) return nullptr;
    if (virtual_space_layer_lock(LOCK_EX, ppHolder) != 0) return nullptr;
    // The status file lives in /tmp: only root's own file is read, and a
    // writer replaces anything else at its name.
    FILE *fp = nullptr;
    vemo::UniqueFd fd = (flags & O_CREAT) ? vemo::FixedFileOpenWrite(VSPACE_LAYER_STATUS_FILE, flags, 0644)
                                          : vemo::FixedFileOpenRead(VSPACE_LAYER_STATUS_FILE, flags);
    if (fd.valid()) {
        std::string mode = szMode;
        mode.erase(std::remove(mode.begin(), mode.end(), 'e'), mode.end());
        fp = fdopen(fd.get(), mode.c_str());
        if (fp) fd.release();
    }
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        virtual_space_layer_unlock(ppHolder);
    }
    return fp;
}

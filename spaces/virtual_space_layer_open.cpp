// virtual_space_layer_open: the layer status file under the exclusive lock.
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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
    // The status file lives in /tmp: never followed through a link.
    FILE *fp = nullptr;
    const int fd = open(VSPACE_LAYER_STATUS_FILE, flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        std::string mode = szMode;
        mode.erase(std::remove(mode.begin(), mode.end(), 'e'), mode.end());
        fp = fdopen(fd, mode.c_str());
        if (!fp) close(fd);
    }
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        virtual_space_layer_unlock(ppHolder);
    }
    return fp;
}

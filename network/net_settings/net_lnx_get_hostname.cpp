// net_lnx_get_hostname: the host name without its domain part.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vlibc_lock.h"

namespace {
constexpr size_t kHostNameSize = 64;
constexpr int kLockSeconds = 5;
}  // namespace

// Returns 1 with a name, 0 with an empty one and -1 on failure, when szOut is left untouched. No
// size is passed, so the buffer must hold 65 bytes.
extern "C" int net_lnx_get_hostname(char *szOut)
{
    if (!szOut) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::LockBits lock(FILE_LOCK_HOST, FILE_LOCK_SHARED, kLockSeconds);
    if (!lock.held()) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    char name[kHostNameSize + 1] = "";
    // Cleared first, so that an old ENAMETOOLONG is not mistaken for a cut name.
    errno = 0;
    int ret;
    if (gethostname(name, kHostNameSize) != 0 || errno == ENAMETOOLONG) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        ret = -1;
    } else {
        name[kHostNameSize] = '\0';
        // A name such as "nas.example.com" becomes "nas".
        if (char *dot = strchr(name, '.')) *dot = '\0';
        strcpy(szOut, name);
        ret = name[0] ? 1 : 0;
    }
    return ret;
}

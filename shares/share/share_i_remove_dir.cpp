// SHAREIRemoveDir: removes a folder inside a volume with its attribute store.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_share.h"
#include "vemo_share_move.h"
#include "vlibc_error.h"

// Deletes the folder tree first, and its attribute store only when that succeeded. With valid
// arguments the result is 1 whether or not something was removed; a failed removal shows in the
// log and the error code.
extern "C" int SHAREIRemoveDir(const char *szPath, int flags)
try {
    if (!szPath || flags < 0) {
        VEMO_LOG("Bad arguments; type = [%d], szPath = [%s]\n", flags, szPath ? szPath : "(null)");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (flags & 0x1) return 1;
    // Only the prefix is compared, so /volume1/a and /volumeUSB1/a both pass it.
    if (strncmp(szPath, "/volume", 7) != 0 || VEMOShareCheckFolderState(szPath) != 1) return 1;
    std::string canonical;
    const int rc = vemo::sharemove::RemoveTree(szPath, &canonical);
    if (rc == 1) return 1;
    if (rc != 0) {
        VEMO_LOG("Failed to remove %s", canonical.c_str());
        VEMO_SET_ERR(VLIBERR_WRITE);
        return 1;
    }
    VEMOEARemove(canonical.c_str(), -1, nullptr);
    return 1;
}
VEMO_GUARD_END(-1)

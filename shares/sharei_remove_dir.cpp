// SHAREIRemoveDir: removes a share folder and its attribute store.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_ea.h"
#include "vemo_share.h"

namespace {

// Removes a share folder with all it holds, then its attribute store. Bad arguments give -1, but a
// folder that was kept, was not there or could not be removed still gives 1, so callers cannot
// take 1 as proof of removal.
constexpr int kKeepFolder = 0x1;

}  // namespace

extern "C" int SHAREIRemoveDir(const char *szPath, int flags)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szPath || flags < 0) {
            VEMO_LOG("Bad arguments; type = [%d], szPath = [%s]\n", flags, szPath ? szPath : "");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        if (flags & kKeepFolder) return 1;
        // Only an existing folder whose path starts with /volume reaches the recursive rm.
        if (strncmp(szPath, "/volume", 7) != 0 || VEMOShareCheckFolderState(szPath) != 1) return 1;
        if (vemo::RunCommand({"/bin/rm", "-Rf", szPath}) != 0) {
            VEMO_LOG("Failed to remove %s", szPath);
            VEMO_SET_ERR(VLIBERR_WRITE);
            return 1;
        }
        VEMOEARemove(szPath, -1, nullptr);
        return 1;
    });
}

// The snapshot origin of a space record, and the clean-up of the first use.
#include <fcntl.h>
#include <glob.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_vspace_snapshot_origin.h"

// Keeps szSnapOrgDevice of a space record in step with the origin device: a filled name stands for
// an existing origin, an empty one for none. Create and remove therefore do nothing when the
// record already shows the wanted state. The one-time clean-up works without records and goes by
// the device names it finds.
extern "C" int snapshot_origin_space_create(SPACE_INFO *pSpace, const char *szDevice)
{
    if (!pSpace) return -1;
    if (pSpace->szSnapOrgDevice[0]) return 0;
    // The path goes to a local buffer of the same size first, so a failed create leaves the record
    // unchanged.
    char origin[sizeof(pSpace->szSnapOrgDevice)] = "";
    if (snapshot_origin_dm_create(szDevice, pSpace->szReference, origin, sizeof(origin)) != 0) return -1;
    memcpy(pSpace->szSnapOrgDevice, origin, sizeof(origin));
    return 0;
}

extern "C" int snapshot_origin_space_remove(SPACE_INFO *pSpace)
{
    if (!pSpace || !pSpace->szSnapOrgDevice[0]) return 0;
    if (snapshot_origin_dm_remove(pSpace->szReference, pSpace->szSnapOrgDevice) != 0) {
        VEMO_LOG("Deleting snapshot-origin of %s fail", pSpace->szReference);
        return -1;
    }
    // The name is cleared only after the removal, so after a failure the record still names the
    // device and the call can be repeated.
    pSpace->szSnapOrgDevice[0] = '\0';
    return 0;
}

extern "C" int snapshot_origin_module_init(void)
{
    // The marker lives in /tmp: only root's own file counts.
    if (vemo::FixedFileExists(SNAPSHOT_ORIGIN_INIT_MARKER)) return 0;
    // Zeroed so that globfree below is valid even if glob never ran.
    glob_t found{};
    const bool ok = vemo::Guarded(false, VEMO_HERE, [&] {
        bool removed = true;
        // No match is a non-zero result too: nothing is removed and the clean-up counts as done.
        if (glob("/dev/mapper/vol*-origin", 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; i++) {
                const std::string name = strrchr(found.gl_pathv[i], '/') + 1;
                // A failure does not stop the loop; the other origins are still tried.
                if (vemo::RunCommand({SNAPSHOT_ORIGIN_DMSETUP, "remove", name}) != 0) removed = false;
            }
        }
        return removed;
    });
    globfree(&found);
    // The marker is left out after a failed removal, so the next call tries again.
    if (ok) vemo::FixedFileOpenWrite(SNAPSHOT_ORIGIN_INIT_MARKER, O_WRONLY, 0644);
    return 0;
}

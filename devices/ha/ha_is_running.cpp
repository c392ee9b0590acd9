// Whether the HA package runs on this box.
#include "vemo_ha.h"

#include <fcntl.h>
#include <string.h>

#include "private/vemo_fixed_file.h"
#include "vlibc_file.h"

namespace {

// The marker that makes every later test answer no.
void MarkNotRunning() { vemo::FixedFileOpenWrite(VEMO_HA_NOT_RUNNING_FILE, O_WRONLY, 0644); }

}  // namespace

extern "C" int ha_is_running(void)
{
    // The markers live in /tmp: only root's own files count.
    if (vemo::FixedFileExists(VEMO_HA_RUNNING_FILE)) return 1;
    if (vemo::FixedFileExists(VEMO_HA_NOT_RUNNING_FILE)) return 0;
    if (VLIBCFileCheckKeyValue("/etc.defaults/vemoinfo.conf", "support_ha", "yes", 0) != 1) {
        MarkNotRunning();
        return 0;
    }
    char szValue[16];
    if (VLIBCFileGetKeyValue("/etc/vemoinfo.conf", "runha", szValue, sizeof(szValue), 0) > 0 &&
        strcmp(szValue, "yes") == 0)
        return 1;
    MarkNotRunning();
    return 0;
}

// Whether the HA package runs on this box.
#include "vemo_ha.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "vlibc_file.h"

namespace {

// The marker that makes every later test answer no.
void MarkNotRunning()
{
    int fd = open(VEMO_HA_NOT_RUNNING_FILE, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

}  // namespace

extern "C" int ha_is_running(void)
{
    if (access(VEMO_HA_RUNNING_FILE, F_OK) == 0) return 1;
    if (access(VEMO_HA_NOT_RUNNING_FILE, F_OK) == 0) return 0;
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

// VEMOServiceLinkRemove: removes a service's link.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_share.h"
#include "vlibc_error.h"

// Finds the link path through the service's setting and unlinks it. Nothing to remove counts as
// success, so a repeated call returns 0.
extern "C" int VEMOServiceLinkRemove(int id)
{
    return vemo::Guarded(-1, [&]() -> int {
        VEMO_SERVICE_SETTING serv;
        if (service_setting_get(id, &serv) < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __FILE_NAME__, __LINE__,
                         VLIBCErrorStateCode(), id);
            return -1;
        }
        struct stat st;
        // lstat looks at the link itself, so a link whose target is gone is still found and
        // removed.
        if (lstat(serv.szLinkPath, &st) != 0) return 0;
        if (unlink(serv.szLinkPath) != 0) {
            // The link vanished between lstat and unlink.
            if (errno == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] unlink : %s", __FILE_NAME__, __LINE__, VLIBCErrorStateCode(),
                         serv.szLinkPath);
            return -1;
        }
        return 0;
    });
}

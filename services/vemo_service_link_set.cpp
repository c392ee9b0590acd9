// VEMOServiceLinkSet: points a service's link at its data.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_service_share.h"
#include "vlibc_error.h"

// Replaces the service's link with one to szTarget, after making sure that the directory for such
// links exists. The link path comes from the service's setting, and the target is not checked for
// existence.
extern "C" int VEMOServiceLinkSet(int id, const char *szTarget)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != szTarget && '\0' != szTarget[0], 0)) return -1;
        VEMO_SERVICE_SETTING serv;
        if (service_setting_get(id, &serv) < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __FILE_NAME__, __LINE__,
                         VLIBCErrorStateCode(), id);
            return -1;
        }
        struct stat st;
        // Something other than a directory at this path, such as a plain file, would make mkdir
        // fail with EEXIST, so it is removed first.
        if (stat(VEMO_SERVICES_DIR, &st) != 0 || !S_ISDIR(st.st_mode)) {
            vemo::RunCommand({"/bin/rm", "-rf", VEMO_SERVICES_DIR});
            // The umask trims mkdir's mode (022 turns 0777 into 0755); chmod sets the full mode.
            if (mkdir(VEMO_SERVICES_DIR, 0777) != 0 || chmod(VEMO_SERVICES_DIR, 0777) != 0) {
                VEMO_SET_ERR(errno == ENOSPC ? VLIBERR_NO_SPACE : VLIBERR_MKDIR);
                VEMO_LOG_RAW(LOG_ERR, "%s(%d)Failed to mkdir : %s", __FILE_NAME__, __LINE__, VEMO_SERVICES_DIR);
                return -1;
            }
        }
        // symlink does not overwrite an existing name. The result is ignored because there may be
        // no old link, and a real obstacle makes symlink fail.
        unlink(serv.szLinkPath);
        if (symlink(szTarget, serv.szLinkPath) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d)Failed to create link of %s for share=%s", __FILE_NAME__, __LINE__, szTarget,
                         serv.szName);
            return -1;
        }
        return 0;
    });
}

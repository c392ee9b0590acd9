// VEMOServiceLinkSet: points a service's link at its data.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_link.h"
#include "network/vemo_svcdata.h"
#include "vlibc_error.h"

extern "C" int VEMOServiceLinkSet(int id, const char *szTarget)
try {
    if (!VEMO_ARG_OK(NULL != szTarget && '\0' != szTarget[0], 0)) return -1;
    VEMO_SERVICE_SETTING serv;
    if (service_setting_get(id, &serv) < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __FILE_NAME__, __LINE__,
                     VLIBCErrorStateCode(), id);
        return -1;
    }
    // The links are root's alone: made in root's 0755 folder by its
    // descriptor, under a name of this process first and then renamed
    // over the old link in one step.
    vemo::UniqueFd dir = vemo::svcdata::OpenLinkFolder(true);
    if (!dir.valid()) {
        VEMO_SET_ERR(errno == ENOSPC ? VLIBERR_NO_SPACE : VLIBERR_MKDIR);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)Failed to mkdir : %s", __FILE_NAME__, __LINE__, VEMO_SERVICES_DIR);
        return -1;
    }
    const std::string name = vemo::svcdata::LinkName(serv.szLinkPath);
    const std::string staged = "." + name + "." + std::to_string(getpid());
    unlinkat(dir.get(), staged.c_str(), 0);
    if (name.empty() || symlinkat(szTarget, dir.get(), staged.c_str()) != 0 ||
        renameat(dir.get(), staged.c_str(), dir.get(), name.c_str()) != 0) {
        if (!name.empty()) unlinkat(dir.get(), staged.c_str(), 0);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)Failed to create link of %s for share=%s", __FILE_NAME__, __LINE__, szTarget,
                     serv.szName);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

// VEMOServiceLinkRemove: removes a service's link.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_link.h"
#include "network/vemo_svcdata.h"
#include "vlibc_error.h"

// Removes the link of a service and leaves the data it points at alone. Having nothing to remove
// counts as success, so a repeated call does no harm.
extern "C" int VEMOServiceLinkRemove(int id)
try {
    VEMO_SERVICE_SETTING serv;
    if (service_setting_get(id, &serv) < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __FILE_NAME__, __LINE__,
                     VLIBCErrorStateCode(), id);
        return -1;
    }
    // No link folder of root's: no link either.
    vemo::UniqueFd dir = vemo::svcdata::OpenLinkFolder(false);
    if (!dir.valid() && errno == ENOENT) return 0;
    const std::string name = vemo::svcdata::LinkName(serv.szLinkPath);
    struct stat st;
    // The link itself is examined, not its target, so a link whose target is gone is still found
    // and removed.
    if (dir.valid() && !name.empty() && fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (!dir.valid() || name.empty() || unlinkat(dir.get(), name.c_str(), 0) != 0) {
        // The entry was there a moment ago; ENOENT now means it vanished in between, which is
        // still reported as -1.
        if (errno == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d)[%X] unlink : %s", __FILE_NAME__, __LINE__, VLIBCErrorStateCode(),
                     serv.szLinkPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

// service_conf_rollback: moves the copies of a snapshot back over their paths.
#include "private/vemo_guarded.h"
#include "vemo_service_conf.h"
#include "vemo_svcsnapshot.h"

extern "C" int service_conf_rollback(const VEMO_SERVICE_CONF_REQ *pReq)
try {
    std::vector<std::string> paths;
    if (!vemo::SnapshotPaths(pReq, paths)) return -1;
    for (const std::string &path : paths)
        if (!vemo::SnapshotMove(vemo::SnapshotCopyPath(path), path)) return -1;
    return 0;
}
VEMO_GUARD_END(-1)

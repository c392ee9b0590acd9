// service_conf_snapshot: copies the paths a service change touches.
#include "private/vemo_guarded.h"
#include "vemo_service_conf.h"
#include "vemo_svcsnapshot.h"

extern "C" int service_conf_snapshot(const VEMO_SERVICE_CONF_REQ *pReq)
try {
    std::vector<std::string> paths;
    if (!vemo::SnapshotPaths(pReq, paths)) return -1;
    for (const std::string &path : paths) {
        if (!vemo::SnapshotCopy(path, vemo::SnapshotCopyPath(path))) {
            // One failed copy voids the snapshot: all known copies are deleted, not just those
            // made in this loop, so a later rollback cannot restore half a set.
            for (const std::string &copy : vemo::AllSnapshotCopies()) vemo::SnapshotDelete(copy);
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)

// service_conf_snapshot_discard: deletes the copies of a snapshot.
#include "private/vemo_guarded.h"
#include "vemo_service_conf.h"
#include "vemo_svcsnapshot.h"

extern "C" int service_conf_snapshot_discard(const VEMO_SERVICE_CONF_REQ *pReq)
try {
    std::vector<std::string> paths;
    if (!vemo::SnapshotPaths(pReq, paths)) return -1;
    // A failed delete is remembered but does not stop the loop, so the remaining copies are still
    // tried. A rollback, by contrast, stops at its first failure.
    bool ok = true;
    for (const std::string &path : paths)
        if (!vemo::SnapshotDelete(vemo::SnapshotCopyPath(path))) ok = false;
    return ok ? 0 : -1;
}
VEMO_GUARD_END(-1)

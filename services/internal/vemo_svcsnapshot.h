// The copies a service change is guarded by: "<path>.tmp.<pid>" beside each
// path the change touches.
#ifndef VEMO_SERVICES_SVCSNAPSHOT_H
#define VEMO_SERVICES_SVCSNAPSHOT_H

#include <string>
#include <vector>

#include "vemo_service_conf.h"

namespace vemo {

// The original paths the request selects, in their fixed order; false
// (0x0D00) for a request the snapshot functions refuse.
bool SnapshotPaths(const VEMO_SERVICE_CONF_REQ *pReq, std::vector<std::string> &paths);

// The copy's path of an original path.
std::string SnapshotCopyPath(const std::string &path);

// The four copy paths a snapshot can make.
std::vector<std::string> AllSnapshotCopies();

// "/bin/cp -rf" and "/bin/mv -f" of an existing regular file or directory
// over a target deleted first; "/bin/rm -rf" of a file or directory (a
// missing path is done). False after logging.
bool SnapshotCopy(const std::string &source, const std::string &target);
bool SnapshotMove(const std::string &source, const std::string &target);
bool SnapshotDelete(const std::string &path);

}  // namespace vemo

#endif

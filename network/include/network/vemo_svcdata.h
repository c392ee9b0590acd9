// The folder of the service links and the service data folders they lead
// to, as root acts on them: /var/services is root's alone, and data is
// removed or moved only inside a volume, through descriptors.
#ifndef VEMO_SERVICES_SVCDATA_H
#define VEMO_SERVICES_SVCDATA_H

#include <string>

#include "private/vemo_fd.h"

namespace vemo::svcdata {

// Opens /var/services (O_DIRECTORY | O_NOFOLLOW) as a folder of root's with
// mode 0755, so that nobody else can put or replace a link in it: a folder
// of another owner or mode is set right on its descriptor. With `create`, a
// symbolic link or anything else that is no folder there is logged and
// removed, and a missing folder is made; without it, both give an invalid
// descriptor with errno ENOENT (no link folder, so no link). Invalid
// (logged, errno set) when the folder cannot be made or set right.
UniqueFd OpenLinkFolder(bool create);

// The name of a service link in /var/services ("download" of
// "/var/services/download"); empty for a path elsewhere.
std::string LinkName(const char *linkPath);

// A service data folder held by its parent's descriptor.
struct DataFolder {
    UniqueFd parent;   // the folder that holds it, reached without links
    std::string name;  // its name there
    std::string path;  // its canonical path
};

// Takes hold of the folder a service link leads to when it may be removed
// or moved away: its real path lies inside a volume (RemovablePath) and
// every component of that path is a folder, opened again without following
// any link. False (logged) otherwise; nothing is touched then.
bool DataFolderOpen(const char *target, DataFolder *out);

// Removes the folder with "/bin/rm -Rf" run inside the held parent, so that
// whatever the name holds by then, nothing outside that parent goes. 0, or
// -1 when rm fails.
int DataFolderRemove(const DataFolder &folder);

}  // namespace vemo::svcdata

#endif

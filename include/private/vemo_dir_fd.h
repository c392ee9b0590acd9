// Folders reached by descriptor, for root acting below folders where others
// may rename, replace or link names: a path checked once and then used by
// name can lead elsewhere by the time it is used.
#ifndef VEMO_PRIVATE_DIR_FD_H
#define VEMO_PRIVATE_DIR_FD_H

#include <string>

#include "private/vemo_fd.h"

namespace vemo {

// Opens an absolute folder path from "/" one component at a time, each open
// O_DIRECTORY | O_NOFOLLOW on the folder before it, so no symbolic link on
// the way is followed. An invalid descriptor with errno ENOTDIR when a
// component is a link or no folder (Linux gives that, not ELOOP, for a link
// opened O_DIRECTORY | O_NOFOLLOW), EINVAL for a relative path or a "." or
// ".." component, or what open gave.
UniqueFd OpenDirNoLinks(const std::string &path);

// "/proc/<pid>/fd/<fd>": the folder this process holds open, as a program it
// runs sees it (say as that program's working directory, after every other
// descriptor was closed in it). Good while this process keeps `fd` open.
std::string ProcessDescriptorPath(int fd);

}  // namespace vemo

#endif

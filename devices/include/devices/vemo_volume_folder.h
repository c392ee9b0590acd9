// Folders inside a volume that root may remove or move away.
#ifndef VEMO_PRIVATE_VOLUME_FOLDER_H
#define VEMO_PRIVATE_VOLUME_FOLDER_H

#include <string>

namespace vemo {

// The canonical form of a folder that may be removed: it lies strictly
// below the volume root volume_path_parse gives for it, has no "." or ".."
// component and its last component is no symbolic link. False (logged)
// for any other path.
bool RemovablePath(const char *path, std::string *canonical);

}  // namespace vemo

#endif

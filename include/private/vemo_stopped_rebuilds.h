// Folders of cache rebuilds in a folder every user may write (/tmp): a
// rebuild holds an flock on its own folder while it works, so a folder
// whose lock can be taken was left by a rebuild that was stopped (killed,
// or cut off by a power loss), and the next rebuild removes it.
#ifndef VEMO_PRIVATE_STOPPED_REBUILDS_H
#define VEMO_PRIVATE_STOPPED_REBUILDS_H

#include <string>

#include "private/vemo_fd.h"

namespace vemo {

// A rebuild's folder is made as "<prefix><pid>.XXXXXX" (mkdtemp) by the
// process of that pid. Opens the folder (no link followed) and takes its lock; the
// descriptor holds the lock until it is closed. Invalid when the folder
// cannot be opened.
UniqueFd HoldRebuildFolder(const char *path);

// Removes the folders in `dir` named "<prefix><pid>.<anything>" that are
// this process's user's, of mode 0700 and not held, and whose process is
// gone (a rebuild that made its folder but has not taken its lock yet is
// alive), with the files in them; on descriptors of `dir`, each removal
// logged. A folder without a pid in its name is taken as one of a process
// that is gone.
void RemoveStoppedRebuilds(const std::string &dir, const std::string &prefix);

}  // namespace vemo

#endif

// The storage library's folders under /tmp: any user may create names
// there before root does, so a folder is used only when it is a real
// folder owned by root.
#ifndef VEMO_SPACE_DIR_H
#define VEMO_SPACE_DIR_H

#include <sys/types.h>

#include "private/vemo_log.h"

namespace vemo::spaces {

// Creates `path` with `mode` when it is missing (the mode set explicitly,
// whatever the umask) and checks that it is a folder owned by root and no
// link. True when it may be used; otherwise logs with the caller's position.
bool RootFolderReady(const char *path, mode_t mode, const SourcePos &pos);

}  // namespace vemo::spaces

#endif

// The share-folder permission call of the storage kernel. The number 413
// belongs to another call on stock kernels (pselect6_time64 on 32-bit
// ones), so it is never issued here: this machine answers as a kernel
// without it.
#include "platform/share_folder_perm.h"

#include <errno.h>

namespace vemo::platform {

long ShareFolderPermSet(const char *szPath, int uid, int kind)
{
    (void)szPath;
    (void)uid;
    (void)kind;
    errno = ENOSYS;
    return -1;
}

}  // namespace vemo::platform

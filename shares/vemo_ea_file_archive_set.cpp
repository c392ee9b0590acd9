// VEMOEAFileArchiveSet: sets a file's SMB archive attribute.
#include <fcntl.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "vemo_ea.h"

extern "C" int VEMOEAFileArchiveSet(const char *szPath)
{
    if (!szPath) return -1;
    // The file or folder at the name itself: a link, a FIFO or a device a
    // user put there is neither followed nor waited on.
    vemo::UniqueFd fd = vemo::OpenNoFollowPath(szPath, O_RDONLY);
    if (!fd.valid()) return -1;
    return VEMOSmbAttrFcntl(fd.get(), F_SETSMB_ARCHIVE);
}

// VEMOEAFileArchiveSet: sets a file's SMB archive attribute.
#include <fcntl.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_fd.h"
#include "vemo_ea.h"

extern "C" int VEMOEAFileArchiveSet(const char *szPath)
{
    if (!szPath) return -1;
    vemo::UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return -1;
    return VEMOSmbAttrFcntl(fd.get(), F_SETSMB_ARCHIVE);
}

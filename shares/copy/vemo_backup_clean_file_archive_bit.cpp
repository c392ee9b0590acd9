// VEMOBackupCleanFileArchiveBit: clears the SMB archive attribute of a file.
#include <errno.h>
#include <fcntl.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

extern "C" int VEMOBackupCleanFileArchiveBit(const char *szFile)
try {
    if (!szFile) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Never through a link at the name, nor waiting on a FIFO there.
    vemo::UniqueFd fd = vemo::OpenNoFollowPath(szFile, O_RDONLY);
    if (!fd.valid()) {
        VEMO_LOG("open() failed!! szFile=[%s], errno=[%d/%m]", szFile, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    VEMOSmbAttrFcntl(fd.get(), F_CLRSMB_ARCHIVE);
    return 0;
}
VEMO_GUARD_END(-1)

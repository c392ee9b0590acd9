// VEMOShareMove2Tmp: moves a folder aside into its volume's "@tmp".
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vemo_share.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

extern "C" int VEMOShareMove2Tmp(const char *szPath, char *szOut, int cbOut)
try {
    if (!szPath || !szOut || cbOut < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VOLUME_PATH vol{};
    if (volume_path_parse(szPath, &vol) != 0) {
        VEMO_SET_ERR(VLIBERR_MISSING_PART);
        return -1;
    }
    std::string tmp = std::string(vol.szRoot) + "/@tmp";
    // "@tmp" is taken only when it is a real folder, and the folder moves
    // on descriptors of the folders that hold it and its new name.
    if (!vemo::DirMakePath(tmp.c_str(), 0777, true).valid()) {
        int err = errno;
        VEMO_LOG("Failed to mkdir [%s], errno=%d/%m", tmp.c_str(), err);
        VEMO_SET_ERR(err == ENOSPC ? VLIBERR_NO_SPACE : err == EROFS ? VLIBERR_READ_ONLY_FS : VLIBERR_MKDIR);
        return -1;
    }
    std::string staged = tmp + (szPath + strlen(vol.szRoot)) + "." + std::to_string(vemo::NowSeconds());
    vemo::UniqueFd moved;
    if (vemo::RenameAndOpen(szPath, staged.c_str(), O_RDONLY, &moved) < 0) {
        VEMO_SET_ERR(errno == EROFS ? VLIBERR_READ_ONLY_FS : VLIBERR_MOVE_DATA);
        return -1;
    }
    if (VEMOEACopy(szPath, staged.c_str(), 1, 0, -1, -1, 1, 1) != 0)
        VEMO_LOG_ERRSTATE("Fail to move the EA of %s to %s.", szPath, staged.c_str());
    if (cbOut > 0) snprintf(szOut, static_cast<size_t>(cbOut), "%s", staged.c_str());
    return 0;
}
VEMO_GUARD_END(-1)

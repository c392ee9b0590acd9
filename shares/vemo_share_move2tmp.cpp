// VEMOShareMove2Tmp: moves a folder aside into its volume's @tmp folder.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_volume.h"

// Renames the folder to a name under @tmp on its own volume, so no data is copied. The new name is
// written to szBuf for the caller; with cbBuf 0 the folder is moved all the same and the name is
// not reported.
extern "C" int VEMOShareMove2Tmp(const char *szPath, char *szBuf, int cbBuf)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != szPath && NULL != szBuf && cbBuf >= 0, 0)) return -1;
        VOLUME_PATH vol;
        if (volume_path_parse(szPath, &vol) != 0) {
            VEMO_SET_ERR(VLIBERR_MISSING_PART);
            return -1;
        }
        const std::string root = vol.szRoot;
        const std::string tmp = root + "/@tmp";
        struct stat st;
        if (stat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // EEXIST is let through because another process may have made the folder since the
            // stat.
            if (mkdir(tmp.c_str(), 0777) != 0 && errno != EEXIST) {
                const int err = errno;
                VEMO_LOG("Failed to mkdir [%s], errno=%d/%m", tmp.c_str(), err);
                VEMO_SET_ERR(err == ENOSPC ? VLIBERR_NO_SPACE : err == EROFS ? VLIBERR_READ_ONLY_FS : VLIBERR_MKDIR);
                return -1;
            }
            // mkdir reduces the mode by the umask, so the full mode is set again.
            chmod(tmp.c_str(), 0777);
        }
        // The volume root is cut off the front of szPath. "/volume1/photo" with root "/volume1" at
        // second 1000 becomes "/volume1/@tmp/photo.1000".
        const std::string staged =
            tmp + (szPath + root.size()) + "." + std::to_string(static_cast<long>(time(nullptr)));
        if (rename(szPath, staged.c_str()) != 0) {
            VEMO_SET_ERR(errno == EROFS ? VLIBERR_READ_ONLY_FS : VLIBERR_MOVE_DATA);
            return -1;
        }
        if (cbBuf > 0) snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", staged.c_str());
        return 0;
    });
}

// The percentage of a running file-system expansion (resize2fs).
#include "vemo_fs_info.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "vemo_fsutil.h"
#include "private/vemo_log.h"
#include "vlibc_proc.h"

// The longest the call waits, in checks a second apart.
constexpr int kMaxWaits = 10;

static int ExpandProgress(const char *szDevPath, float *pPercent)
{
    if (!szDevPath || !pPercent) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    *pPercent = 0;
    std::string path = "/tmp/resize2fs.progress." + vemo::FsProgressSuffix(szDevPath);

    // Up to five checks a second apart while no resize2fs runs; while one
    // runs, wait for its progress file to hold a valid percentage, but not
    // for ever: a space listing waits here.
    for (int checks = 0, waits = 0;; ++waits) {
        if (waits >= kMaxWaits) {
            VEMO_LOG("no progress of resize2fs in %s after %d s, given up", path.c_str(), kMaxWaits);
            *pPercent = 0;
            return -1;
        }
        if (!VLIBCProcIsRunning("resize2fs")) {
            if (checks >= 4) return -1;
            sleep(1);
            ++checks;
            continue;
        }
        // resize2fs writes it in /tmp: only root's own file is read.
        vemo::UniqueFile fp(vemo::FixedFileFopenRead(path.c_str()));
        if (fp) {
            char szLine[8] = "";
            if (!fgets(szLine, sizeof(szLine), fp.get())) szLine[0] = '\0';
            float percent = static_cast<float>(atof(szLine));
            if (percent >= 0) {
                *pPercent = percent;
                return 0;
            }
            VEMO_LOG("percent is illegal after fget and atof, progress file %s, percent=%f, errno=%m", path.c_str(),
                     static_cast<double>(percent));
        }
        *pPercent = 0;
        sleep(1);
        checks = 1;
    }
}

extern "C" int fs_expand_progress(const char *szDevPath, float *pPercent)
{
    try {
        return ExpandProgress(szDevPath, pPercent);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}

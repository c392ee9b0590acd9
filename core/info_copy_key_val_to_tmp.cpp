// VLIBCINFOCopyKeyValToTmp: caches one setting of /etc/vemoinfo.conf as
// /tmp/<key>.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "vemo_info.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {
constexpr size_t kPathSize = 64;
// mkostemp needs the six trailing X characters and replaces them in place.
constexpr char kTempSuffix[] = ".XXXXXX";
}  // namespace

// Returns 0 once the cache file is in place, -1 otherwise. After the temporary file is created,
// each failure exit removes it, and an existing cache file stays untouched until the rename.
extern "C" int VLIBCINFOCopyKeyValToTmp(const char *szKey)
{
    if (!szKey) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szPath[kPathSize];
    if (!vemo::InfoTmpPath(szKey, szPath, sizeof szPath, sizeof kTempSuffix - 1)) return -1;
    char szValue[64];
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, szKey, szValue, sizeof szValue, 0) < 1) return -1;

    // A new file of our own beside the cache (never a name someone else may
    // have put in /tmp), then renamed over it.
    char szTmp[kPathSize + sizeof kTempSuffix];
    snprintf(szTmp, sizeof szTmp, "%s%s", szPath, kTempSuffix);
    vemo::UniqueFd fd(mkostemp(szTmp, O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOG("failed to create/truncate file %s", szTmp);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // mkostemp creates the file with mode 0600; this lets other users read the cache.
    fchmod(fd.get(), 0644);
    vemo::UniqueFile fp(fdopen(fd.get(), "w"));
    if (!fp) {
        VEMO_LOG("failed to create/truncate file %s", szTmp);
        VEMO_SET_ERR(VLIBERR_OPEN);
        unlink(szTmp);
        return -1;
    }
    // The stream owns the descriptor from here; without the release it would be closed twice.
    fd.release();
    // The data is flushed and synced before the rename, so the final name is not given to a
    // half-written file.
    bool written = fprintf(fp.get(), "%s", szValue) >= 0 && fflush(fp.get()) == 0 && fsync(fileno(fp.get())) == 0;
    // fclose can still report a write error, so its result counts as well.
    if (fclose(fp.release()) != 0) written = false;
    if (!written) {
        VEMO_LOG("failed to write %s to file %s", szValue, szTmp);
        VEMO_SET_ERR(VLIBERR_WRITE);
        unlink(szTmp);
        return -1;
    }
    // Both names are in /tmp, so the rename replaces the old cache in one step.
    if (rename(szTmp, szPath) != 0) {
        VEMO_LOG("failed to rename %s to %s", szTmp, szPath);
        VEMO_SET_ERR(VLIBERR_RENAME);
        unlink(szTmp);
        return -1;
    }
    return 0;
}

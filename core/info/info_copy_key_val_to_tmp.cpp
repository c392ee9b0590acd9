// VLIBCINFOCopyKeyValToTmp: caches one setting of /etc/vemoinfo.conf as
// /tmp/<key>.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vemo_info.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {
constexpr size_t kPathSize = 64;
constexpr char kTempSuffix[] = ".XXXXXX";
}  // namespace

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
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.mode = 0644;
    options.owner = geteuid();
    options.group = getegid();
    if (vemo::RewriteFileContent(szPath, szValue, options) != 1) {
        VEMO_LOG("failed to write %s to file %s", szValue, szPath);
        return -1;
    }
    return 0;
}

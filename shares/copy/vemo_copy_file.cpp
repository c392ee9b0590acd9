// VEMOCopyFile: copies or moves one regular file with what the system keeps
// about it.
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vemo_copy_engine.h"
#include "vlibc_error.h"

extern "C" int VEMOCopyFile(const char *szSrcFile, const char *szDstFile, const VEMO_COPY_OPTION *pOption)
try {
    const VEMO_COPY_OPTION &opt = vemo::copy::OptionsOf(pOption);
    vemo::copy::UmaskZero umaskZero;
    bool cancelled = false, copied = false;
    // The inheritance is set on the destination the copy holds.
    vemo::copy::FileHints hints;
    hints.inheritAcl = pOption && opt.inheritAcl;
    int rc = vemo::copy::CopyOneFile(szSrcFile, szDstFile, opt, -1, true, &cancelled, &copied, hints);
    if (rc == 0 && pOption && copied && !cancelled && opt.clearArchive) VEMOBackupCleanFileArchiveBit(szSrcFile);
    return rc;
}
VEMO_GUARD_END(-1)

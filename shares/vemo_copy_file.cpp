// VEMOCopyFile: copies or moves one regular file with what the system keeps
// about it.
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vemo_copy_engine.h"
#include "vlibc_error.h"

// Hands the work to CopyOneFile and then does the two steps that need a finished copy. They run
// only when the caller passed options and the file was really copied, and their failure leaves the
// result at 0.
extern "C" int VEMOCopyFile(const char *szSrcFile, const char *szDstFile, const VEMO_COPY_OPTION *pOption)
try {
    const VEMO_COPY_OPTION &opt = vemo::copy::OptionsOf(pOption);
    vemo::copy::UmaskZero umaskZero;
    bool cancelled = false, copied = false;
    int rc = vemo::copy::CopyOneFile(szSrcFile, szDstFile, opt, -1, true, &cancelled, &copied);
    if (rc == 0 && pOption && copied && !cancelled) {
        if (opt.clearArchive) VEMOBackupCleanFileArchiveBit(szSrcFile);
        if (opt.inheritAcl && !vemo::copy::RunAclTool("-enforce-inherit", szDstFile))
            VEMO_LOG("Failed to enforce ACL inheritance into [%s]", szDstFile);
    }
    return rc;
}
VEMO_GUARD_END(-1)

// VEMOChecksumVerifyDir: the non-strict check of a directory against its
// checksum.vemo.
#include "updater/boot/checksum/checksum_verify.h"

extern "C" int VEMOChecksumVerifyDir(const char *szDir)
{
    if (!szDir || !*szDir) return VEMO_CKSUM_ERR_NO_DIR;
    return VEMOChecksumVerify(szDir, 0);
}

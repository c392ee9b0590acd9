// VEMOBootVerifyPatch: checks the boot partition against its checksum list.
#include <syslog.h>

#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater/boot/usb/vemo_boot.h"

// A nonzero blGroup counts as success before anything is read. Otherwise the result rests on
// VEMOChecksumVerifyDir over the boot mount: any nonzero code from it is logged and returned as
// -1.
extern "C" int VEMOBootVerifyPatch(int blGroup)
{
    if (blGroup) return 0;
    int rc = VEMOChecksumVerifyDir(VEMO_BOOT_MOUNT);
    if (rc != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to copy checksum file.", __FILE_NAME__, __LINE__);
        VEMO_LOG("%s does not match its %s [0x%04X]", VEMO_BOOT_MOUNT, VEMO_BOOT_CHECKSUM_FILE, rc);
        return -1;
    }
    return 0;
}

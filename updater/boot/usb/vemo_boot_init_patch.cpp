// VEMOBootInitPatch: which images of the patch replace files of the boot
// partition, and their lengths.
#include <errno.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_state.h"

extern "C" int VEMOBootInitPatch(UpdtPlan *pPlan)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan, 0)) return -1;
    for (int i = 0; i < pPlan->nRows; i++) {
        PATCHINFO &row = pPlan->rows[i];
        std::string src = PatchFile(row.file);
        struct stat st;
        if (access(src.c_str(), F_OK) != 0) {
            row.fneedupdate = 0;
            if (row.mandatory) {
                VEMO_LOG("Lake of %s for upgrade", row.file);
                return -1;
            }
            // Kept as it is: its length is the one on the boot partition.
            std::string old = BootFile(row.file);
            if (stat(old.c_str(), &st) == 0) {
                row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
            } else if (errno == ENOENT) {
                row.datalen = 0;
            } else {
                VEMO_LOG("Failed to stat file %s", old.c_str());
                return -1;
            }
            continue;
        }
        if (stat(src.c_str(), &st) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to stat file %s", __FILE_NAME__, __LINE__, src.c_str());
            return -1;
        }
        row.fneedupdate = 1;
        row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
    }
    return 0;
}

// VEMOBootRelease: lowers the install-flag count this process raised and
// gives back the boot semaphore this process holds.
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/lock/boot_lock_holder.h"
#include "updater/boot/lock/boot_lock_state.h"

extern "C" int VEMOBootRelease(void)
{
    int result = 1;
    if (vemo::bootlock::RaisedCount()) {
        vemo::UniqueFd fd(open(VEMO_BOOT_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
        if (!fd.valid()) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to open %s", __FILE_NAME__, __LINE__, VEMO_BOOT_INSTALL_FLAG);
            VEMO_SET_ERR(VLIBERR_OPEN);
            result = 0;
        } else if (write(fd.get(), "0", 1) != 1) {
            // The count stays raised: a later release tries again.
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to dec refcnt on %s", __FILE_NAME__, __LINE__,
                         VEMO_BOOT_INSTALL_FLAG);
            VEMO_SET_ERR(VLIBERR_WRITE);
            result = 0;
        } else {
            vemo::bootlock::gCountRaiser = 0;
        }
    }
    // A count that could not be lowered stays recorded for a later taker.
    if (vemo::bootlock::RaisedCount()) vemo::bootlock::WriteHolder(false, true);
    else vemo::bootlock::ClearOwnHolder();
    // Only the holder gives the semaphore back: a signal without a hold
    // would let two writers in at once.
    if (vemo::bootlock::HoldsSem() && !VEMOBootSemSignal()) VEMO_LOG("Signal fail");
    return result;
}

// afputil_time_machine_del: clears the Time Machine share when it is the
// share named.
#include "private/vemo_log.h"
#include "shares/vemo_timemachine.h"
#include "vemo_afp_time_machine.h"
#include "vlibc_info.h"

// Clears the stored share name if it is the one given, then restarts Avahi. When no share is set,
// or another one is, it returns 0 and changes nothing.
extern "C" int afputil_time_machine_del(const char *szShare)
{
    if (!szShare) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char present[AFP_TIME_MACHINE_SHARE_SIZE];
    int ret = vemo::afp::ReadTimeMachineShare(present, sizeof present);
    if (ret < 0) {
        VEMO_LOG("Failed to get time machine share, errno=0x[%X]", VLIBCErrorStateCode());
        return -1;
    }
    if (ret == 0 || !vemo::afp::SameShare(szShare, present)) return 0;

    // time_machine_share_map keeps the old name.
    if (VLIBCINFOSetKeyValue("time_machine_share", "") != 0) {
        VEMO_LOG("Failed to VLIBCINFOSetKeyValue 'time_machine_share', errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    // The restart follows the cleared key. If it fails, the result is -1 although the name is
    // already gone.
    return vemo::afp::RestartAvahi() ? 0 : -1;
}

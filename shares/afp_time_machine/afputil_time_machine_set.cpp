// afputil_time_machine_set: makes a share the Time Machine share.
#include "private/vemo_log.h"
#include "shares/vemo_timemachine.h"
#include "vemo_afp_time_machine.h"
#include "vlibc_info.h"

// Stores szShare under both time machine keys, then restarts Avahi; a non-null szCurrent limits
// this to the case where that share is the present one.
extern "C" int afputil_time_machine_set(const char *szCurrent, const char *szShare)
{
    if (!szShare) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char present[AFP_TIME_MACHINE_SHARE_SIZE];
    // Read even when szCurrent is null, so a failed read stops an unconditional set too.
    if (vemo::afp::ReadTimeMachineShare(present, sizeof present) < 0) {
        VEMO_LOG("Failed to get time machine share, errno=0x[%X]", VLIBCErrorStateCode());
        return -1;
    }
    // A rename of another share leaves the setting alone.
    if (szCurrent && !vemo::afp::SameShare(szCurrent, present)) return 0;

    if (VLIBCINFOSetKeyValue("time_machine_share", szShare) != 0) {
        VEMO_LOG("Failed to VLIBCINFOSetKeyValue 'time_machine_share', errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    // time_machine_share already holds szShare here, and a failure returns without undoing it.
    if (VLIBCINFOSetKeyValue("time_machine_share_map", szShare) != 0) {
        VEMO_LOG("Failed to VLIBCINFOSetKeyValue 'time_machine_share_map', errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    // Reached only with both keys stored; they stay stored if the restart fails and -1 is
    // returned.
    return vemo::afp::RestartAvahi() ? 0 : -1;
}

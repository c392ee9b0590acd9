// service_pppoe_is_connected: is PPPoE enabled and its connection up?
#include <strings.h>

#include "vemo_daemon_ctrl.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"

namespace {

// Answers 1 when PPPoE is switched on and an adsl-connect process exists, 0 when it does not, and
// -1 on failure. The entry point holds the file lock around the whole of Check, so the setting
// read at the start cannot change under a cooperating writer before the reset writes it.
const char kInfoFile[] = "/etc/vemoinfo.conf";

int Check(int blReset)
{
    char value[64] = "";
    int got = VLIBCFileGetKeyValue(kInfoFile, "pppoe_enable", value, sizeof value, 0);
    if (got < 0) return -1;
    if (got == 0 || !value[0]) return 0;
    if (strcasecmp(value, "yes") != 0) {
        // Switched off: a connection left behind is ended.
        if (VLIBCProcIsRunning("adsl-connect")) VLIBCProcExec("/usr/sbin/adsl-stop", (char *)nullptr);
        return 0;
    }
    int pids[8];
    int count = VLIBCPs("adsl-connect", pids, 8);
    if (count > 0) return 1;
    if (count < 0) return -1;
    if (blReset && VLIBCFileSetKeyValue(kInfoFile, "pppoe_enable", "no", "%s=\"%s\"\n") < 0) {
        VEMO_LOG_ERRSTATE("Failed to set pppoe_enable to no");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int service_pppoe_is_connected(int blReset)
{
    // A reset may rewrite the key, so it needs the exclusive lock; a plain query shares it.
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, blReset ? FILE_LOCK_EXCLUSIVE : FILE_LOCK_SHARED, 5);
    if (!lock.held()) return -1;
    int answer = Check(blReset);
    // A failed release overrides the answer, even a 1.
    if (lock.Release() != 0) return -1;
    return answer;
}

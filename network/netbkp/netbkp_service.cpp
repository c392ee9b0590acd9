// netbkp_service: stops or starts the network backup daemons.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_netbkp.h"
#include "vlibc_file.h"
#include "vlibc_proc.h"

extern "C" int netbkp_service(int action)
{
    if (action != NETBKP_SERVICE_STOP && action != NETBKP_SERVICE_START) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *word = action == NETBKP_SERVICE_STOP ? "stop" : "start";
    // The scripts' exit status does not count: only a failure to run them.
    if (VLIBCProcExec("/usr/vemo/etc/rc.d/S84rsyncd.sh", word, (char *)NULL) < 0) return -1;
    if (VLIBCProcExec("/usr/vemo/etc/rc.d/S85vemonetbkpd.sh", word, (char *)NULL) < 0) return -1;

    char ssh[256] = "";
    if (VLIBCFileGetKeyValue("/etc.defaults/vemoinfo.conf", "supportssh", ssh, sizeof ssh, 0) <= 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (strcmp(ssh, "yes") != 0) return 0;
    // The SSH daemon serves other users too: it is restarted, never stopped.
    const char *sshWord = action == NETBKP_SERVICE_STOP ? "restart" : "start";
    if (VLIBCProcExec("/usr/vemo/etc/rc.d/S95sshd.sh", sshWord, (char *)NULL) < 0) return -1;
    return 0;
}

// afputil_is_running: whether AFP is on and its daemon is alive.
#include <strings.h>

#include "vemo_afp_settings.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_proc.h"

extern "C" int afputil_is_running(void)
{
    char value[64] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "runafp", value, sizeof value, 0) <= 0) return 0;
    if (strcasecmp(value, "no") == 0) return 0;
    return VLIBCProcIsAliveByPidFile(AFPD_PID_FILE) == 1 ? 1 : 0;
}

// The Time Machine share key and the avahi restart after a change.
#include "shares/vemo_timemachine.h"

#include "private/vemo_log.h"
#include "vemo_netservice.h"
#include "vemo_share_info_reads.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_unicode.h"

namespace vemo::afp {

// Reads the configured Time Machine share name, compares share names and restarts avahi. The read
// gives 1 with a name, 0 when the key is empty and -1 with an emptied buffer on failure; size must
// be at least 1.
int ReadTimeMachineShare(char *buf, size_t size)
{
    buf[0] = '\0';
    int ret = ShareInfoKeyGet(VLIBC_INFO_CONF, "time_machine_share", buf, size);
    if (ret < 0) {
        buf[0] = '\0';
        return -1;
    }
    return buf[0] ? 1 : 0;
}

// An empty name matches nothing, not even another empty one.
bool SameShare(const char *a, const char *b) { return a[0] && b[0] && VLIBCUnicodeUTF8StrCaseCmp(a, b) == 0; }

bool RestartAvahi()
{
    if (VLIBNetService(NET_SERVICE_AVAHI, NET_SERVICE_RESTART, nullptr) < 0) {
        VEMO_LOG("Failed to restart avahi, errno=0x%X", VLIBCErrorStateCode());
        return false;
    }
    return true;
}

}  // namespace vemo::afp

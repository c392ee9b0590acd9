// BlVEMOLnxIsDHCP: whether an interface takes its address by DHCP.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"
#include "network/vemo_netname.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

// Reads BOOTPROTO from the interface's file under the host lock and answers 1 only for exactly
// "dhcp" in lower case. A bad name, a lock not obtained and a failed read all answer 0 too, so 0
// alone does not prove a static address.
extern "C" int BlVEMOLnxIsDHCP(const char *szInterface)
{
    // The allowed characters exclude the slash, so the name cannot lead the path built below out
    // of the configuration folder.
    if (!vemo::IsNetName(szInterface, vemo::kIfNameMax)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (VLIBCFileLock(FILE_LOCK_HOST | FILE_LOCK_SHARED, 5) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) VLIBCFileLock failed.", __func__, __LINE__);
        return 0;
    }
    char szFile[54];
    snprintf(szFile, sizeof szFile, NET_IFCFG_DIR "ifcfg-%s", szInterface);
    char szValue[16] = "";
    int answer = 0;
    int ret = VLIBCFileGetKeyValue(szFile, "BOOTPROTO", szValue, sizeof szValue, 0);
    // A negative result is a failed read and changes nothing; only 0 leads to the write.
    if (ret <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) Get BOOTPROTO failed.(%X)", __func__, __LINE__, VLIBCErrorStateCode());
        // An interface file without the key gets the static default.
        if (ret == 0 && VLIBCFileSetKeyValue(szFile, "BOOTPROTO", "static", nullptr) < 0)
            VEMO_LOG_RAW(LOG_ERR, "%s(%d) VLIBCFileSetKeyValue(%s, BOOTPROTO, static) failed.(%X)", __func__, __LINE__,
                         szFile, VLIBCErrorStateCode());
    } else {
        answer = strcmp(szValue, "dhcp") == 0 ? 1 : 0;
    }
    VLIBCFileUnlock(FILE_LOCK_HOST);
    return answer;
}

// wins_workgroup_get: the "workgroup" of smb.conf.
#include <string.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"

#include "private/vemo_log.h"

// Copies the workgroup from smb.conf into a zeroed buffer. Only a negative read result is an
// error, so callers should also test for an empty string, as wins_domsid_get does.
extern "C" int wins_workgroup_get(char *szBuf, size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != szBuf && 0 < cbBuf, cbBuf)) {
        return -1;
    }
    memset(szBuf, 0, cbBuf);
    if (VLIBCFileGetKeyValue("/usr/vemo/etc/smb.conf", "workgroup", szBuf, cbBuf, 0) < 0) {
        VEMO_LOG("Failed to get workgroup information.");
        szBuf[0] = '\0';
        return -1;
    }
    return 0;
}

// wins_is_ads: is the box an Active Directory member (security "ads")?
#include <string.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"

extern "C" int wins_is_ads(void)
{
    char security[256] = "";
    if (VLIBCFileGetKeyValue("/usr/vemo/etc/smb.conf", "security", security, sizeof security, 0) <= 0) return 0;
    return strcmp(security, "ads") == 0 ? 1 : 0;
}

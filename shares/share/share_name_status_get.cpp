// VEMOShareNameStatusGet: the status bits a share name implies.
#include <strings.h>

#include "vemo_service_link.h"
#include "vemo_share.h"
#include "vemo_share_info_reads.h"
#include "vlibc_info.h"

#include <initializer_list>

// Builds a bit mask from independent tests on the name and the box. A null name skips the service
// and media tests but can still return the ACL bit, which depends on the box alone.
extern "C" int VEMOShareNameStatusGet(const char *szName)
{
    int status = 0;
    if (szName && service_id_get(szName) > 0) status |= VEMO_SHARE_STATUS_SERVICE;
    if (vemo::ShareInfoSupportCheck("support_usb_volume")) status |= VEMO_SHARE_STATUS_EDIT_ACL;
    if (szName)
        for (const char *media : {"photo", "video", "music", "homes"})
            if (strcasecmp(szName, media) == 0) status |= VEMO_SHARE_STATUS_MEDIAINDEX;
    return status;
}

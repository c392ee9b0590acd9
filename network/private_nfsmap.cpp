// Which share paths the NFS rules also keep in /etc/exports_map.
#include "network/vemo_nfsmap.h"

#include <string.h>

#include "vemo_ebox.h"

namespace vemo {

bool NfsPathIsMapped(const char *szPath)
{
    return ebox_is_supported() || strncmp(szPath, "/volumeUSB", 10) == 0 || strncmp(szPath, "/volumeSATA", 11) == 0;
}

}  // namespace vemo

// VEMOFileServiceReload: reloads the file services after share changes.
#include "vemo_netservice.h"

extern "C" int VEMOFileServiceReload(void)
{
    return VLIBNetService(NET_SERVICE_AFP | NET_SERVICE_SMB | NET_SERVICE_FTP | NET_SERVICE_NFS | NET_SERVICE_SFTP,
                          NET_SERVICE_RELOAD, nullptr);
}

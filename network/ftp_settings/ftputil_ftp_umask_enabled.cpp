// ftputil_ftp_umask_enabled: whether FTP applies its own umask.
#include "vemo_ftp_settings.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int ftputil_ftp_umask_enabled(void)
{
    return VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "ftp_enable_umask", "yes", 0) == 1 ? 1 : 0;
}

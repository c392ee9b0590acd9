// ftputil_ftp_ascii_mode_enabled: whether FTP allows ASCII transfers.
#include "vemo_ftp_settings.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int ftputil_ftp_ascii_mode_enabled(void)
{
    return VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "ftp_enable_ascii_mode", "yes", 0) == 1 ? 1 : 0;
}

// ftputil_ftp_fips_enabled: whether FTP runs in FIPS mode.
#include "network/vemo_ftpinfo.h"
#include "vemo_ftp_settings.h"

extern "C" int ftputil_ftp_fips_enabled(void)
{
    char value[vemo::ftp::kValueSize];
    if (!vemo::ftp::ReadInfo("ftp_enable_fips", value, sizeof value)) return -1;
    return vemo::ftp::IsYes(value) ? 1 : 0;
}

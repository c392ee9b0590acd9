// Reading the FTP and SFTP keys of /etc/vemoinfo.conf.
#include "network/vemo_ftpinfo.h"

#include <strings.h>

#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo::ftp {

bool ReadInfo(const char *key, char *buf, size_t size)
{
    buf[0] = '\0';
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, key, buf, size, 0) < 0) {
        buf[0] = '\0';
        return false;
    }
    return true;
}

bool IsYes(const char *value) { return strcasecmp(value, "yes") == 0; }

}  // namespace vemo::ftp

// ftputil_default_pasv_port_get: the default passive-port range of FTP.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_ftp_settings.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {
constexpr int kLowPort = 55536;
constexpr int kDefaultMaxServices = 128;
}  // namespace

// Derives the port range from maxservices, with two ports for each full 32 services. The default
// of 128 gives 55536 to 55536 - 1 + 2 * 4 = 55543, which is eight ports; 100 services count as
// three blocks and end at 55541.
extern "C" int ftputil_default_pasv_port_get(int range[2])
{
    if (!range) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    range[0] = range[1] = 0;
    char value[16] = "";
    int maxServices = kDefaultMaxServices;
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, "maxservices", value, sizeof value, 0) > 0)
        maxServices = vemo::LeadingSignedInt(value);
    range[0] = kLowPort;
    range[1] = kLowPort - 1 + 2 * (maxServices / 32);
    return 0;
}

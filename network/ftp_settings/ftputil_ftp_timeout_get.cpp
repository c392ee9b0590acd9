// ftputil_ftp_timeout_get: the idle time limit of FTP sessions in seconds.
#include "network/vemo_ftpinfo.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_ftp_settings.h"

namespace {
constexpr int kDefaultTimeout = 300;
constexpr int kMaxTimeout = 7200;
}  // namespace

extern "C" int ftputil_ftp_timeout_get(void)
{
    char value[vemo::ftp::kValueSize];
    if (!vemo::ftp::ReadInfo("ftptimeout", value, sizeof value) || !value[0]) return kDefaultTimeout;
    // Garbage, a sign and an overflow read as 0: out of range.
    const long timeout = vemo::LeadingDecimalOr0(value);
    if (timeout < 1 || timeout > kMaxTimeout) {
        VEMO_LOG("FTP timeout setting %d is out of range, set it to default value to run ftpd.", kDefaultTimeout);
        return kDefaultTimeout;
    }
    return static_cast<int>(timeout);
}

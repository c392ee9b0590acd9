// time_update_conf: replaces, adds or removes one line of /etc/ntp.conf.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_time.h"
#include "vlibc_file.h"

// Edits one line of ntp.conf, found by szKey: a null szLine removes it, otherwise szLine replaces
// it, and when VLIBCFileSetLine reports 0 the line is added instead. A removal that reports 0 is a
// success too.
extern "C" int time_update_conf(const char *szKey, const char *szLine)
{
    // A line break inside szLine would turn one setting into several lines of the file, so it is
    // refused.
    if (!szKey || (szLine && strpbrk(szLine, "\r\n"))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!szLine) {
        if (VLIBCFileSetLine(VEMO_NTP_CONF, szKey, nullptr, 0) < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to remove line in ntp.conf (0x%x)", __func__, __LINE__,
                         VLIBCErrorStateCode());
            return -1;
        }
        return 0;
    }
    int ret = VLIBCFileSetLine(VEMO_NTP_CONF, szKey, szLine, 0);
    if (ret < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to set line in ntp.conf (0x%x)", __func__, __LINE__,
                     VLIBCErrorStateCode());
        return -1;
    }
    if (ret == 0 && VLIBCFileAddLine(VEMO_NTP_CONF, nullptr, szLine, FILE_INSERT_AFTER) <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to add line in ntp.conf (0x%x)", __func__, __LINE__,
                     VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

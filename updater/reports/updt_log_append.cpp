// UPDTLogAppend: one time-stamped line of the update log.
#include <time.h>

#include <string>

#include "private/vemo_clock.h"
#include "updater/reports/updt_report.h"
#include "vlibc_error.h"

extern "C" void UPDTLogAppend(const char *text)
{
    if (!text) return;
    try {
        char stamp[32] = "";
        struct tm tmNow;
        if (vemo::LocalTime(vemo::NowSeconds(), &tmNow)) strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tmNow);
        std::string line = std::string(stamp) + "\t" + text;
        VLIBCErrorLogSet(UPDT_LOG_FILE, line.c_str());
    } catch (...) {
        // No memory for the line: the log misses it.
    }
}

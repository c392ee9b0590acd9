// UPDTLogRotate: empties the update log once it grew above its limit.
#include <sys/stat.h>

#include "updater/reports/updt_report.h"
#include "vlibc_error.h"

extern "C" void UPDTLogRotate(void)
{
    struct stat st;
    if (stat(UPDT_LOG_FILE, &st) == 0 && st.st_size > UPDT_LOG_MAX_SIZE) VLIBCErrorLogClear(UPDT_LOG_FILE);
}

// UPDTSetMessage: writes key="value" at the start of the message file.
#include <stdio.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"

extern "C" int UPDTSetMessage(const char *key, const char *value)
{
    if (!key || !value) return -1;
    char text[1024];
    int n = snprintf(text, sizeof text, "%s=\"%s\"", key, value);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
        // A cut text would leave the value without its closing quote.
        VEMO_LOG("message %s is too long (%d bytes)", key, n);
        return -1;
    }
    return UPDTWriteLockedFile(UPDT_MESSAGE_FILE, text, 1);
}

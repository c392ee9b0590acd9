// Writes an event-log record into the HA database.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_log_message_write(int category, int severity, const char *szText, const char *szUser)
{
    return vemo::HaCall<HA_LOG_MESSAGE_FN>(
        "HALogMessageWrite", -1, [&](HA_LOG_MESSAGE_FN fn) { return fn(category, severity, szText, szUser); });
}

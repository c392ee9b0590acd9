// Forwards an event-log record to the other HA node.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" int ha_log_message_send(int category, int severity, const char *szText, const char *szUser)
{
    return vemo::HaCall<HA_LOG_MESSAGE_FN>(
        "HALogMessageSend", -1, [&](HA_LOG_MESSAGE_FN fn) { return fn(category, severity, szText, szUser); });
}

// log_set1: writes one user-visible event to the event log.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_eventlog.h"
#include "vemo_ha.h"

// Builds the event's English text once and hands the same string to each destination in turn. A
// missing text ends the call at once, whereas a failed destination is logged, turns the result
// into -1 and does not keep the others from being tried. While HA runs, the node role decides
// between the local database and the remote node.
extern "C" int log_set1(int category, int severity, unsigned int eventId, const char *szText1, const char *szText2,
                        const char *szText3, const char *szText4)
{
    // NULL becomes "" (its placeholder stays), "" becomes a blank.
    const char *texts[4] = {szText1, szText2, szText3, szText4};
    for (const char *&t : texts) {
        if (!t) t = "";
        else if (!*t) t = " ";
    }
    char *szEvent = log_event_text_get(eventId, "enu", texts[0], texts[1], texts[2], texts[3]);
    const char *szUser = log_user_name_get();
    if (!szEvent) {
        VEMO_LOG("Fail to convert event key.");
        return -1;
    }
    int ret = 0;
    if (log_syslog_send(category, severity, szEvent) < 0) {
        VEMO_LOG("Fail to send syslog to remote server.");
        ret = -1;
    }
    if (ha_is_running()) {
        int role = ha_node_role_get();
        // Role 1 writes to the database, role 2 sends to the other node, and role 3 passes both
        // tests and does both.
        if (role == 1 || role == 3) {
            if (ha_log_message_write(category, severity, szEvent, szUser) < 0) {
                VEMO_LOG("Failed to write syslog to database.");
                ret = -1;
            }
        }
        if (role == 2 || role == 3) {
            if (ha_log_message_send(category, severity, szEvent, szUser) < 0) {
                VEMO_LOG("Failed to send syslog to remote node.");
                ret = -1;
            }
        }
    }
    // The text was allocated by log_event_text_get and is needed until the last destination is
    // done.
    free(szEvent);
    return ret;
}

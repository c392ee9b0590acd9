// log_syslog_socket_write: one event-log record on the log daemon's socket.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include "private/vemo_log.h"
#include "vemo_eventlog.h"

extern "C" int log_syslog_socket_write(int fd, const LOG_ENTRY *pEntry)
{
    if (!pEntry || !pEntry->szTime || !pEntry->szCategory || !pEntry->szMessage) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char record[LOG_RECORD_SIZE];
    memset(record, 0, sizeof record);
    snprintf(record, sizeof record, "<%i>%s %s %s", pEntry->facility * 8 + pEntry->level, pEntry->szTime,
             pEntry->szCategory, pEntry->szMessage);
    // The whole record goes out; a peer that went away fails the send
    // instead of ending the caller with SIGPIPE.
    size_t sent = 0;
    while (sent < sizeof record) {
        ssize_t n = send(fd, record + sent, sizeof record - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            VEMO_LOG("Fail to send syslog message to socket: %s", n < 0 ? strerror(errno) : "nothing sent");
            return -1;
        }
        sent += static_cast<size_t>(n);
    }
    return 0;
}

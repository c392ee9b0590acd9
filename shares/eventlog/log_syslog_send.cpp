// log_syslog_send: one event for the acting user to the local log daemon.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_eventlog.h"

namespace {

// Sends one event to the local log daemon over a Unix stream socket, opening a new connection for
// each call. The severity becomes a syslog level, the category number a name, and the acting
// user's name is put in front of the event text. log_syslog_socket_write then formats and sends
// the record. The result is 0 only when the whole record was handed to the socket; the daemon's
// own handling is not confirmed.
const char *const kCategories[7] = {"System", "System",  "Connection",   "CurrentConnection",
                                    "Backup", "UsbCopy", "NetworkBackup"};

int LevelOf(int severity)
{
    switch (severity) {
    case LOG_SEVERITY_INFO:
        return 6;
    case LOG_SEVERITY_WARNING:
        return 4;
    case LOG_SEVERITY_ERROR:
        return 3;
    default:
        return -1;
    }
}

}  // namespace

extern "C" int log_syslog_send(int category, int severity, const char *szEventText)
{
    if (!szEventText) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szTime[1024] = "";
    char szCategory[1024] = "";
    struct tm tm;
    if (vemo::LocalTime(vemo::NowSeconds(), &tm)) strftime(szTime, sizeof szTime, "%Y-%m-%dT%H:%M:%S", &tm);
    // Categories count from 1, so 3 takes kCategories[2], "Connection". A number outside 1..7
    // leaves the name empty and the event still goes out.
    if (category >= 1 && category <= 7) snprintf(szCategory, sizeof szCategory, "%s", kCategories[category - 1]);

    const char *szUser = log_user_name_get();
    // The 3 extra bytes are the colon, the tab and the terminator: "admin" and "Login" need 5 + 5
    // + 3 = 13.
    size_t cbMessage = strlen(szUser) + strlen(szEventText) + 3;
    char *szMessage = static_cast<char *>(malloc(cbMessage));
    if (!szMessage) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    snprintf(szMessage, cbMessage, "%s:\t%s", szUser, szEventText);
    // Facility 1 makes the record's priority 1 * 8 + level, so a warning is sent as <12>. The
    // entry only borrows its strings, so szMessage must stay allocated until the write is done.
    LOG_ENTRY entry = {1, LevelOf(severity), szTime, szCategory, szMessage};

    int ret = -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        VEMO_LOG("Fail to create socket: %s", strerror(errno));
    } else {
        struct sockaddr_un addr;
        memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", LOG_DAEMON_SOCKET);
        if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0) {
            VEMO_LOG("Error connecting to target server: %s", strerror(errno));
        } else {
            if (log_syslog_socket_write(fd, &entry) < 0) VEMO_LOG("Fail to write socket");
            else ret = 0;
            shutdown(fd, SHUT_RDWR);
        }
        close(fd);
    }
    free(szMessage);
    return ret;
}

/* The event log: user-visible events named by a 32-bit id, a category and a
 * severity, their texts from the per-language event-text file filled with up
 * to four values, sent to the local log daemon on /var/run/syslog as one
 * 1024-byte record and, on an HA node, through the HA library.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the event texts are cached
 * for the life of the process, and two answers below are process-wide buffers. */
#ifndef VEMO_EVENTLOG_H
#define VEMO_EVENTLOG_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOG_EVENT_TEXT_DIR "/usr/vemo/vemosdk/texts/"
#define LOG_DAEMON_SOCKET "/var/run/syslog"
/* The size of every record on the log daemon's socket. */
#define LOG_RECORD_SIZE 1024

/* The category of an event; the name is taken by position. */
typedef enum {
    LOG_CATEGORY_SYSTEM = 1,             /* "System" */
    LOG_CATEGORY_SYSTEM2 = 2,            /* "System" */
    LOG_CATEGORY_CONNECTION = 3,         /* "Connection" */
    LOG_CATEGORY_CURRENT_CONNECTION = 4, /* "CurrentConnection" */
    LOG_CATEGORY_BACKUP = 5,             /* "Backup" */
    LOG_CATEGORY_USBCOPY = 6,            /* "UsbCopy" */
    LOG_CATEGORY_NETWORK_BACKUP = 7      /* "NetworkBackup" */
} LOG_CATEGORY;

/* The severity of an event, sent as syslog levels 6, 4 and 3 (others -1). */
typedef enum { LOG_SEVERITY_INFO = 1, LOG_SEVERITY_WARNING = 2, LOG_SEVERITY_ERROR = 3 } LOG_SEVERITY;

/* One entry handed to the socket writer; filled by the sender. */
typedef struct {
    int facility;     /* 1, user-level messages */
    int level;        /* the mapped severity */
    char *szTime;     /* "%Y-%m-%dT%H:%M:%S" local time */
    char *szCategory; /* the category name, possibly empty */
    char *szMessage;  /* "<user>:\t<event text>" */
} LOG_ENTRY;

/* Writes one event-log entry. 0 when every step succeeded, -1 when any
 * failed (the steps that could run have run). A NULL text leaves its
 * placeholder standing; an empty one becomes a blank. */
int log_set1(int category, int severity, unsigned int eventId, const char *szText1, const char *szText2,
             const char *szText3, const char *szText4);

/* The event's text in `szLang` with @1 to @4 filled, in a heap block the
 * caller frees, or NULL (no such event, empty template). All four texts must
 * be valid strings. */
char *log_event_text_get(unsigned int eventId, const char *szLang, const char *szText1, const char *szText2,
                         const char *szText3, const char *szText4);

/* Sends one entry for the acting user to the log daemon. 0, or -1 (0x0D00
 * no text). */
int log_syslog_send(int category, int severity, const char *szEventText);

/* Formats and sends the 1024-byte record of the entry on a connected
 * socket, all of it. 0, or -1 (0x0D00 for a missing entry or field). */
int log_syslog_socket_write(int fd, const LOG_ENTRY *pEntry);

/* The acting user's name for log entries ("SYSTEM" for root); a
 * process-wide buffer, never NULL, possibly empty. */
const char *log_user_name_get(void);

/* t (seconds since 1970, 64 bits for callers of any time width) as local
 * time "%Y/%m/%d %H:%M:%S" in a process-wide buffer that the next call
 * overwrites; empty when the time cannot be placed. */
const char *log_time_str_get(int64_t t);

#ifdef __cplusplus
}
#endif

#endif

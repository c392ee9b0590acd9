/* Shared by the project's own sources: record a failure with its source
 * position, check arguments, and log diagnostics to syslog.
 *
 * The family:
 *   VEMO_SET_ERR(code)              error state with this file and line
 *   VEMO_LOG(fmt, ...)              "file:line text" at LOG_ERR
 *   VEMO_LOG_ERRSTATE(fmt, ...)     VEMO_LOG with the error state appended,
 *                                   "file:line text[0x0900 other.cpp:12]"
 *   VEMO_LOGF(fmt, ...)             "function(line): text" at LOG_ERR
 *   VEMO_LOG_PRI(pri, fmt, ...)     "file:line text" at the given priority
 *   VEMO_LOG_RAW(pri, fmt, ...)     the text alone (lines whose form is fixed)
 *   VEMO_ARG_OK(cond, value)        argument check, see below
 * Helpers that log on behalf of their caller take a vemo::SourcePos
 * (VEMO_HERE) so that the caller's file and line are the ones logged. */
#ifndef VEMO_PRIVATE_LOG_H
#define VEMO_PRIVATE_LOG_H

#include <syslog.h>
#include "vlibc_error.h"

#ifndef __FILE_NAME__
#define __FILE_NAME__ __FILE__
#endif

/* Sets the error state with this source file and line. */
#define VEMO_SET_ERR(code) VLIBCErrorStateSet((code), __FILE_NAME__, __LINE__)

#define VEMO_LOG_PRI(pri, fmt, ...) syslog((pri), "%s:%d " fmt, __FILE_NAME__, __LINE__, ##__VA_ARGS__)
#define VEMO_LOG(fmt, ...) VEMO_LOG_PRI(LOG_ERR, fmt, ##__VA_ARGS__)
#define VEMO_LOGF(fmt, ...) syslog(LOG_ERR, "%s(%d): " fmt, __func__, __LINE__, ##__VA_ARGS__)
#define VEMO_LOG_RAW(pri, fmt, ...) syslog((pri), fmt, ##__VA_ARGS__)

/* The error triple in the form callers append to their log lines. */
#define VEMO_ERR_FMT "[0x%04X %s:%d]"
#define VEMO_ERR_ARGS VLIBCErrorStateCode(), VLIBCErrorStateFile(), VLIBCErrorStateLine()

/* VEMO_LOG with the error triple right after the text (a blank before it is
 * the caller's to write):  VEMO_LOG_ERRSTATE("Failed to open %s ", path); */
#define VEMO_LOG_ERRSTATE(fmt, ...) VEMO_LOG(fmt VEMO_ERR_FMT, ##__VA_ARGS__, VEMO_ERR_ARGS)

#ifdef __cplusplus
namespace vemo {
/* A source position handed to a helper that logs for its caller. */
struct SourcePos {
    const char *file;
    int line;
    const char *func;
};
}  // namespace vemo
#define VEMO_HERE (::vemo::SourcePos{__FILE_NAME__, __LINE__, __func__})
#endif

/* Argument check. True when `cond` holds; otherwise logs
 * "file:line Invaild Argument (cond)=[value]", sets 0x0D00 and is false.
 * The condition is written once, so the text logged is the one checked:
 *     if (!VEMO_ARG_OK(NULL != szPath, 0)) return -1;                     */
#define VEMO_ARG_OK(cond, value)                                                                                    \
    ((cond) ? 1                                                                                                     \
            : (syslog(LOG_ERR, "%s:%d Invaild Argument (%s)=[%d]\n", __FILE_NAME__, __LINE__, #cond, (int)(value)), \
               VEMO_SET_ERR(VLIBERR_BAD_PARAMETER), 0))

#endif

/* Shared by the project's own sources: record a failure with its source
 * position, and log diagnostics to syslog at error priority. */
#ifndef VEMO_PRIVATE_LOG_H
#define VEMO_PRIVATE_LOG_H

#include <syslog.h>
#include "vlibc_error.h"

#ifndef __FILE_NAME__
#define __FILE_NAME__ __FILE__
#endif

/* Sets the error state with this source file and line. */
#define VEMO_SET_ERR(code) VLIBCErrorStateSet((code), __FILE_NAME__, __LINE__)

/* "file:line text" at LOG_ERR. */
#define VEMO_LOG(fmt, ...) syslog(LOG_ERR, "%s:%d " fmt, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

/* "function(line): text" at LOG_ERR. */
#define VEMO_LOGF(fmt, ...) syslog(LOG_ERR, "%s(%d): " fmt, __func__, __LINE__, ##__VA_ARGS__)

/* The error triple in the form callers append to their log lines. */
#define VEMO_ERR_FMT "[0x%04X %s:%d]"
#define VEMO_ERR_ARGS VLIBCErrorStateCode(), VLIBCErrorStateFile(), VLIBCErrorStateLine()

/* Argument checks: "file:line Invaild Argument (expr)=[value]". */
#define VEMO_BAD_ARG(expr, value)                                                          \
    do {                                                                                   \
        syslog(LOG_ERR, "%s:%d Invaild Argument (%s)=[%d]\n", __FILE_NAME__, __LINE__,     \
               #expr, (int)(value));                                                       \
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);                                               \
    } while (0)

#endif

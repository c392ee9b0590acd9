// One record of an old binary log as one line of the text log.
#ifndef VEMO_UPDATER_LOG_CONVERT_H
#define VEMO_UPDATER_LOG_CONVERT_H

#include <stddef.h>
#include <stdio.h>

namespace vemo::migrate {

// Writes the line of the record body (`cbBody` bytes: the fixed fields and
// the six texts). A damaged body, or an event without text, gives no line.
// 0, or -1 when the line could not be written.
int LogConvertRecord(FILE *out, const unsigned char *body, size_t cbBody);

}  // namespace vemo::migrate

#endif

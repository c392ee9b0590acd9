// Copying a name or path into a caller's buffer.
#ifndef VEMO_SPACE_TEXT_H
#define VEMO_SPACE_TEXT_H

#include <string.h>

#include <string>

#include "private/vemo_log.h"

namespace vemo::spaces {

// Copies `text` into the buffer; a text that does not fit is refused
// (0x0100, false), never cut: a cut name names something else.
inline bool CopyName(const std::string &text, char *buf, int size)
{
    if (size <= 0 || text.size() >= static_cast<size_t>(size)) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace vemo::spaces

#endif

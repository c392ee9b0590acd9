// Exact reads and writes of the fixed-width fields of on-disk records.
#include <endian.h>
#include <errno.h>
#include <string.h>
#include <syslog.h>

#include <vector>

#include "private/vemo_io.h"
#include "vemo_space_field.h"

namespace vemo::spaces {

// Moves fixed-width fields between a descriptor and memory at the current file position, so
// callers must go through a record in its disk order. A transfer succeeds only when the full width
// went through; otherwise it is logged with the caller's source position and -1 is returned.
// Integer and text writes both end in space_int_string_write, which checks and logs for them.
int space_int_string_read(int fd, char *buffer, int length, const SourcePos &pos)
{
    if (fd < 0 || !buffer || length <= 0) {
        syslog(LOG_ERR, "%s:%d bad parameters", pos.file, pos.line);
        return -1;
    }
    const ssize_t got = ReadFull(fd, buffer, static_cast<size_t>(length));
    if (got != length) {
        syslog(LOG_ERR, "%s:%d Failed to vemo-block string: ret = %d(total should be %d), errno=%m", pos.file, pos.line,
               static_cast<int>(got), length);
        return -1;
    }
    return 0;
}

int space_int_read(int fd, int version, int32_t *value, const SourcePos &pos)
{
    if (fd < 0 || !value) {
        syslog(LOG_ERR, "%s:%d bad parameters", pos.file, pos.line);
        return -1;
    }
    unsigned char raw[4] = {0, 0, 0, 0};
    const ssize_t got = ReadFull(fd, raw, sizeof raw);
    // A short read zeroes the output, while the bad parameter return above leaves it as it was.
    if (got != 4) {
        *value = 0;
        syslog(LOG_ERR, "%s:%d Failed to vemo-block int: ret = %d(total should be %d), errno=%m", pos.file, pos.line,
               static_cast<int>(got), 4);
        return -1;
    }
    // For version 1 on a little-endian host, the bytes 04 00 00 00 start with a nonzero byte and
    // give 4 unswapped, while 00 00 00 04 goes through be32toh and also gives 4.
    uint32_t word;
    memcpy(&word, raw, sizeof word);
    // Old writers stored integers in host order.
    if (version < 2 && raw[0] != 0) *value = static_cast<int32_t>(word);
    else *value = static_cast<int32_t>(be32toh(word));
    return 0;
}

int space_int_string_write(int fd, const char *buffer, int length, const SourcePos &pos)
{
    if (fd < 0 || !buffer || length <= 0) {
        syslog(LOG_ERR, "%s:%d bad paramters", pos.file, pos.line);
        return -1;
    }
    if (!WriteFull(fd, buffer, static_cast<size_t>(length))) {
        syslog(LOG_ERR, "%s:%d Failed to write string: ret = %d(total should be %d), errno=%m", pos.file, pos.line, -1,
               length);
        return -1;
    }
    return 0;
}

int space_int_write(int fd, int32_t value, const SourcePos &pos)
{
    // Big-endian for any block version: 5 is stored as 00 00 00 05.
    const uint32_t word = htobe32(static_cast<uint32_t>(value));
    return space_int_string_write(fd, reinterpret_cast<const char *>(&word), 4, pos);
}

int space_text_field_write(int fd, const char *text, int width, const SourcePos &pos)
{
    // Must come before the vector: a negative width cast to size_t would ask for a huge buffer.
    // The call made here rejects the width and logs it.
    if (width <= 0) return space_int_string_write(fd, text, width, pos);
    std::vector<char> field(static_cast<size_t>(width), '\0');
    // With width 8, "abc" becomes three characters and five NULs, and "abcdefghij" is cut to
    // "abcdefg" and a NUL. A null text leaves the field all NUL.
    if (text) strncpy(field.data(), text, static_cast<size_t>(width) - 1);
    return space_int_string_write(fd, field.data(), width, pos);
}

}  // namespace vemo::spaces

// Fixed-width fields of the on-disk records of the storage library (the
// space super block, the pool meta area): exact reads and writes of text
// fields and of 4-byte big-endian integers. Each returns 0 or -1 and logs
// with the caller's position.
#ifndef VEMO_SPACE_FIELD_H
#define VEMO_SPACE_FIELD_H

#include <stddef.h>
#include <stdint.h>

#include "private/vemo_log.h"

namespace vemo::spaces {

// Reads exactly `length` bytes.
int space_int_string_read(int fd, char *buffer, int length, const SourcePos &pos);

// Reads a 4-byte integer, big-endian; in a block of version below 2 an
// integer whose first byte is not 0 is in host order. A short read gives
// the value 0 and -1.
int space_int_read(int fd, int version, int32_t *value, const SourcePos &pos);

// Writes exactly `length` bytes.
int space_int_string_write(int fd, const char *buffer, int length, const SourcePos &pos);

// Writes a 4-byte integer big-endian.
int space_int_write(int fd, int32_t value, const SourcePos &pos);

// A fixed-width text field of `width` bytes from a NUL-terminated text:
// the text cut to width - 1 bytes, NUL-padded.
int space_text_field_write(int fd, const char *text, int width, const SourcePos &pos);

}  // namespace vemo::spaces

#endif

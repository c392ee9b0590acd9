// The stored form of a share record (the share database's value).
//
// It is the image of the record as the 32-bit system lays it out, every
// word little-endian, whatever this build's pointer size:
//   0 lead word 0; 4..24 the offsets of the name, comment, path, no-access,
//   read-write and read-only texts, counted from byte 4; 28 fType,
//   32 fBrowseable, 36 ftpFlags, 40 status, 44 the value's size, 48 the
//   record's used size (the value's size less 4), 52 lenEncKey; from 56 the
//   texts stored downward from the end in field order (the name last), each
//   with its NUL; an empty text's offset is that of the value's last byte.
#ifndef VEMO_SHARE_IMAGE_H
#define VEMO_SHARE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

namespace vemo::share_image {

constexpr size_t kLead = 4;                   // the lead word before the record image
constexpr size_t kHeader32 = 52;              // the 32-bit record's header
constexpr size_t kTexts = kLead + kHeader32;  // first text byte of the value
constexpr size_t kOffName = 4;
constexpr size_t kOffType = 28;
constexpr size_t kOffBrowseable = 32;
constexpr size_t kOffFtp = 36;
constexpr size_t kOffStatus = 40;
constexpr size_t kOffSize = 44;
constexpr size_t kOffUsed = 48;
constexpr size_t kOffKeyLen = 52;

inline void PutLe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t GetLe32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The value position of text i (0 name .. 5 read-only list) when the value
// of cbValue bytes holds it with its NUL; -1 when the offset or the NUL lies
// outside the value or the value is shorter than its header.
inline long TextPos(const unsigned char *pValue, size_t cbValue, int i)
{
    if (cbValue < kTexts + 1) return -1;
    uint64_t pos = uint64_t{GetLe32(pValue + kOffName + 4 * static_cast<size_t>(i))} + kLead;
    if (pos < kTexts || pos >= cbValue) return -1;
    for (size_t at = static_cast<size_t>(pos); at < cbValue; ++at)
        if (pValue[at] == '\0') return static_cast<long>(pos);
    return -1;
}

}  // namespace vemo::share_image

#endif

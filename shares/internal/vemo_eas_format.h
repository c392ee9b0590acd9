// Helpers of the attribute stream operations (vemo_eas.h).
#ifndef VEMO_EAS_FORMAT_H
#define VEMO_EAS_FORMAT_H

#include <stdint.h>
#include <sys/types.h>

#include "vemo_eas.h"

namespace vemo::eas {

// Fixed bytes of an entry before its name.
inline constexpr uint32_t kEntryFixed = 11;
// Fork move and entry table block sizes.
inline constexpr uint32_t kForkChunk = 16384;
inline constexpr uint32_t kEntryBlock = 1024;

// The length of an entry whose name length (with its NUL) is nameLen.
inline uint32_t EntryLength(uint32_t nameLen) { return (nameLen + 14) & ~3u; }

inline uint32_t Load32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
inline uint16_t Load16(const unsigned char *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void Store32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void Store16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// The index of the fork descriptor (the one that is not FinderInfo's).
int ForkIndex(const EAS_HANDLE *h);

// Sets the handle up as a new, empty stream.
void InitNew(EAS_HANDLE *h);

// Reads and checks the 120 header bytes of the non-empty stream of
// `fileSize` bytes (no entries are read). 0, or -1 (0x0A00).
int ReadHeader(EAS_HANDLE *h, uint64_t fileSize);

// Reads and checks the entry table into fresh slots. 0, or -1 (0x0A00,
// 0x0200).
int ReadEntries(EAS_HANDLE *h);

// Frees the names and the slot array.
void FreeEntries(EAS_HANDLE *h);

}  // namespace vemo::eas

#endif

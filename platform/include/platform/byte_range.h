// Byte ranges of a device (start and size): whether two of them share a byte.
#ifndef VEMO_PLATFORM_BYTE_RANGE_H
#define VEMO_PLATFORM_BYTE_RANGE_H

#include <cstdint>

namespace vemo::platform {

// True when both ranges are non-empty and share at least one byte.
constexpr bool RangesOverlap(uint64_t start1, uint64_t size1, uint64_t start2, uint64_t size2)
{
    return size1 && size2 && start1 < start2 + size2 && start2 < start1 + size1;
}

}  // namespace vemo::platform

#endif

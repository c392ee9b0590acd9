// Shared by the system information helpers.
#ifndef VEMO_PRIVATE_INFO_H
#define VEMO_PRIVATE_INFO_H

#include <stddef.h>

namespace vemo {

// A capability answer read once per process.
struct InfoCapabilityCache {
    bool read = false;
    int answer = 0;
};

// 1 when the capability key of /etc.defaults/vemoinfo.conf begins with
// "yes" in any case, else 0; the first call reads the file, later calls
// give the cached answer.
int InfoCachedCapability(const char *key, InfoCapabilityCache *cache);

// The path of the cache file of `key` (/tmp/<key>) into out of `size`
// bytes. False (0x0D00 set) for a key that is empty, "." or "..", holds
// '/', or leaves fewer than `reserve` bytes spare in out.
bool InfoTmpPath(const char *key, char *out, size_t size, size_t reserve);

}  // namespace vemo

#endif

// The base64 alphabet and sizes shared by the encoding functions.
#ifndef VEMO_PRIVATE_BASE64_H
#define VEMO_PRIVATE_BASE64_H

#include <stddef.h>

namespace vemo {

extern const char kBase64Alphabet[65];

// Characters that `cb` input bytes encode to, without the NUL.
inline size_t Base64EncodedLength(size_t cb) { return (cb + 2) / 3 * 4; }

}  // namespace vemo

#endif

// base64 texts, decoded into buffers of several sizes and encoded again.
#include <vector>

#include "fuzz_kit.h"
#include "vlibc_encoding.h"

// Decodes the input with output room for all, half or three bytes, then encodes it through both
// encoders. Results are ignored, so only a crash counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    for (size_t room : {size, size / 2, static_cast<size_t>(3)}) {
        // The spare byte keeps the vector non-empty when room is 0.
        std::vector<unsigned char> out(room + 1);
        size_t cb = room;
        VEMOEncodingBase64Decode(text, size, out.data(), &cb);
    }
    std::vector<char> enc(size * 2 + 8);
    VEMOEncodingBase64Encode(data, size, enc.data(), enc.size(), 0, 1);
    VEMOEncodingBase64EncodeStatic(data, size, 0);
    return 0;
}

// The text scrambler's decoding of stored secrets (base64 of scrambled
// bytes), into buffers of several sizes.
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "vlibc_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t room : {size + 1, size / 2 + 1, static_cast<size_t>(1)}) {
        std::vector<char> plain(room);
        VLIBCryptSzDecrypt(text.c_str(), plain.data(), plain.size());
    }
    std::vector<unsigned char> out(size + 1);
    size_t cb = out.size();
    VEMOBufDecrypt(data, size, out.data(), &cb);
    return 0;
}

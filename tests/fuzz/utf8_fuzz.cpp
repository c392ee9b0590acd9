// UTF-8 texts: upper-casing into buffers of several sizes, counting and
// comparing without regard to case.
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "vlibc_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string a = in.Line();
    const std::string b(in.Rest());
    for (int room : {static_cast<int>(a.size()) * 3 + 4, 4, 1}) {
        std::vector<char> out(static_cast<size_t>(room));
        VLIBCUnicodeUTF8StrUpper(a.c_str(), out.data(), room);
    }
    VLIBCUnicodeUTF8StrCountChar(b.c_str());
    VLIBCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str());
    return 0;
}

// String splitting, replacing and trimming: the first line of the input is
// the delimiter or part, the rest the text.
#include <string.h>

#include <vector>

#include "fuzz_kit.h"
#include "vlibc_string.h"
#include "vlibc_szlist.h"

// The second input line serves as the replacement text. Three splitters add to one shared list,
// then the replacing, trimming and decoding calls run on a writable copy of the text, with both
// roomy and very small output sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string part = in.Line();
    const std::string replacement = in.Line();
    const std::string text(in.Rest());

    SzList *list = VLIBCSzListAlloc(0);
    VLIBCStrTok(text.c_str(), part.c_str(), &list);
    VLIBCStrSep(text.c_str(), part.c_str(), &list);
    VLIBCStrSepPair(text.c_str(), &list);
    VLIBCSzListFree(list);

    // Measured with strlen, so the copy ends at the first NUL byte of the input and keeps its
    // terminator: "ab" gives three bytes.
    std::vector<char> buf(text.c_str(), text.c_str() + strlen(text.c_str()) + 1);
    // At least nine bytes even for empty input, so the sizes 8 and 4 passed below stay within the
    // buffer.
    std::vector<char> out(buf.size() + replacement.size() + 8);
    VLIBCStrReplace(buf.data(), part.c_str(), replacement.c_str(), out.data(), out.size());
    VLIBCStrReplace(buf.data(), part.c_str(), replacement.c_str(), out.data(), 8);
    VLIBCStrRemove(buf.data(), part.c_str(), out.data(), out.size());
    VLIBCStrDecodeColon(buf.data(), out.data(), out.size());
    VLIBCStrDecodeColon(buf.data(), out.data(), 4);
    VLIBCStrCaseLower(buf.data(), 0, out.data(), out.size());
    VLIBCStrTrimSpace(buf.data(), out.data());
    VLIBCStrTrimSpace(buf.data(), nullptr);
    char *cursor = buf.data();
    while (VLIBCStrTokNext(&cursor, part.c_str())) {
    }
    return 0;
}

// Line files: the first line of the input is the pattern, a byte the match
// flags, the rest the file.
#include "fuzz_kit.h"
#include "vlibc_file.h"
#include "vlibc_szlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string pattern = in.Line();
    const int flags = in.Byte() & (FILE_MATCH_LAST | FILE_MATCH_START | FILE_MATCH_END);
    const std::string_view text = in.Rest();
    const char *file = "/tmp/fuzz.lines";
    vemo::fuzz::WriteInput(file, text);

    char line[32];
    VLIBCFileGetLine(file, pattern.c_str(), line, sizeof line, flags);
    SzList *lines = nullptr;
    VLIBCFileReadLines(file, &lines);
    VLIBCSzListFree(lines);
    std::string first(text.substr(0, text.find('\n')));
    VLIBCFileLineMatch(first.c_str(), pattern.c_str(), flags | FILE_MATCH_CASELESS);
    VLIBCFileLineKeyMatch(first.c_str(), pattern.c_str());
    VLIBCFileSetLine(file, pattern.c_str(), "new line", flags);
    return 0;
}

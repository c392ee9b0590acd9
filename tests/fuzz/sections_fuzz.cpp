// Files of [sections] with key=value pairs: the first line of the input is
// the section asked for, the second the key, the rest the file.
#include "fuzz_kit.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string section = in.Line();
    const std::string key = in.Line();
    const std::string_view text = in.Rest();
    const char *file = "/tmp/fuzz.ini";
    vemo::fuzz::WriteInput(file, text);

    SzHash *pairs = nullptr;
    VLIBCFileGetSection(file, section.c_str(), &pairs);
    VLIBCSzHashFree(pairs);
    char value[64];
    VLIBCFileGetSectionValue(file, section.c_str(), key.c_str(), value, sizeof value);
    SzList *names = nullptr;
    VLIBCFileEnumSection(file, &names);
    VLIBCSzListFree(names);
    std::string line(text.substr(0, text.find('\n')));
    VLIBCFileIsSectionLine(line.c_str(), line.size());
    VLIBCFileMatchSection(line.c_str(), line.size(), section.c_str());
    VLIBCFileSetSectionValue(file, section.c_str(), key.c_str(), "v", nullptr);
    return 0;
}

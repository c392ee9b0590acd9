// key=value files: the first line of the input is the key asked for, the
// rest is the file.
#include <stdlib.h>

#include "fuzz_kit.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

// Puts one file through single-key lookups, a parse of all its pairs and a lookup by key list, and
// frees each result before the next step. Answers are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string key = in.Line();
    const uint8_t flags = in.Byte();
    const char *file = "/tmp/fuzz.conf";
    vemo::fuzz::WriteInput(file, in.Rest());

    char value[64];
    VLIBCFileGetKeyValue(file, key.c_str(), value, sizeof value, flags & FILE_MATCH_LAST);
    VLIBCFileCheckKeyValue(file, key.c_str(), "yes", 0);
    SzHash *pairs = nullptr;
    VLIBCFileGetPair(file, &pairs);
    VLIBCSzHashFree(pairs);
    SzList *keys = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&keys, key.c_str());
    VLIBCSzListPush(&keys, "hostname");
    SzHash *got = nullptr;
    VLIBCFileGetKeys(file, keys, &got, "=");
    VLIBCSzHashFree(got);
    VLIBCSzListFree(keys);
    // Comes last and only when the top bit is set, since a write could change the file the reads
    // above depend on.
    if (flags & 0x80) VLIBCFileSetKeyValue(file, key.c_str(), "v", nullptr);
    return 0;
}

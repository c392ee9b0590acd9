// VERSION files: the input is the VERSION of a patch and of the system,
// read and compared the way the updater analyses a patch.
#include "fuzz_kit.h"
#include "updater/analyse/updt_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string phase = in.Line();
    const std::string_view text = in.Rest();
    vemo::fuzz::WriteInput("/tmp/fuzzpatch/VERSION", text);
    vemo::fuzz::WriteInput("/tmp/fuzzroot/etc.defaults/VERSION", text);
    vemo::fuzz::WriteInput("/tmp/fuzzroot/etc.defaults/vemoinfo.conf", "unique=\"vemo_x86_vs4\"\n");

    UPDTPatchVersion patch = {};
    UPDTSysVersion sys = {};
    int err = 0;
    int p = UPDTGetPatchVersion("/tmp/fuzzpatch", &patch, &err);
    int s = UPDTGetSysVersion("/tmp/fuzzroot", &sys, &err);
    if (p == 0 && s == 0) UPDTCompareVersion(&sys, &patch, 0, 1, &err);
    UPDTCompareBuildPhase(phase.c_str(), std::string(text.substr(0, text.find('\n'))).c_str());
    return 0;
}

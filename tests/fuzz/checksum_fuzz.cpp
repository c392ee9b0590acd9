// checksum.vemo lines: the input is the list of a folder holding two small
// files, verified strictly and leniently, and its words compared as a
// checksum tool's answer.
#include "fuzz_kit.h"
#include "updater/boot/checksum/checksum_verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string answer = in.Line();
    const std::string_view list = in.Rest();
    vemo::fuzz::WriteInput("/tmp/fuzzsum/zImage", "kernel image\n");
    vemo::fuzz::WriteInput("/tmp/fuzzsum/rd.bin", std::string(4096, 'r'));
    vemo::fuzz::WriteInput("/tmp/fuzzsum/checksum.vemo", list);
    VEMOChecksumVerify("/tmp/fuzzsum", 1);
    VEMOChecksumVerify("/tmp/fuzzsum", 0);
    const size_t blank = answer.find(' ');
    VEMOChecksumCompareCksum(answer.substr(0, blank).c_str(),
                             blank == std::string::npos ? "" : answer.substr(blank + 1).c_str());
    return 0;
}

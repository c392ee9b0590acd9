// VEMOChecksumCompareCksum: the checksum and size words of a checksum entry
// against the tool line of the file under test.
#include <string>
#include <string_view>

#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"

using namespace vemo::checksum;

extern "C" int VEMOChecksumCompareCksum(const char *szChecksum, const char *szSize)
{
    if (!szChecksum || !szSize) return VEMO_CKSUM_ERR_BAD_ARG;
    if (!gToolLine) return VEMO_CKSUM_ERR_OPEN;
    // Its first line only, read as the checksum file's lines are.
    std::string_view line(*gToolLine);
    line = line.substr(0, line.find('\n'));
    if (line.size() > kLineMax) line = line.substr(0, kLineMax);
    if (line.empty()) return VEMO_CKSUM_ERR_MISMATCH;
    Words words(line);
    std::string sum, size;
    if (!words.Next(kWordMax, &sum) || !words.Next(kWordMax, &size)) return VEMO_CKSUM_ERR_MISMATCH;
    return sum == szChecksum && size == szSize ? VEMO_CKSUM_OK : VEMO_CKSUM_ERR_MISMATCH;
}

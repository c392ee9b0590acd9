// VEMOChecksumVerify: checks every file that a directory's checksum.vemo
// lists (checksum, size and sample) and the list's totals line.
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"

using namespace vemo::checksum;

namespace {

constexpr size_t kPathMax = 255;
constexpr const char kTotalsWord[] = "Vemocksum";

// The totals line (after its '#'). true when it has the form and the sums.
bool TotalsMatch(const char *text, const Sums &sums)
{
    Words words(text);
    std::string word;
    if (!words.Next(kWordMax, &word) || word != kTotalsWord) return false;
    const uint32_t expected[] = {sums.size, sums.position, sums.sample};
    for (uint32_t e : expected) {
        long long n = 0;
        if (!words.Next(kWordMax, &word) || !ParseNumber(word, &n)) return false;
        // Compared as 32-bit words, whether the writer printed them signed
        // or unsigned.
        if ((uint32_t)n != e) return false;
    }
    return true;
}

}  // namespace

extern "C" int VEMOChecksumVerify(const char *szDir, int blStrict)
{
    if (!szDir || !*szDir) return VEMO_CKSUM_ERR_NO_DIR;
    std::string dir(szDir);
    std::string listPath = dir + "/" VEMO_CHECKSUM_FILE;
    // A cut name would be another file.
    if (listPath.size() > kPathMax) return VEMO_CKSUM_ERR_OPEN;
    vemo::UniqueFile fp(fopen(listPath.c_str(), "re"));
    if (!fp) return VEMO_CKSUM_ERR_OPEN;

    Sums sums;
    bool verified = false;
    char line[kLineMax + 1];
    while (fgets(line, sizeof line, fp.get())) {
        if (line[0] == '\0' || line[0] == '\n') return VEMO_CKSUM_ERR_MISMATCH;
        if (line[0] == '#') {
            if (!TotalsMatch(line + 1, sums)) return VEMO_CKSUM_ERR_MISMATCH;
            return verified ? VEMO_CKSUM_OK : VEMO_CKSUM_ERR_MISMATCH;
        }
        int rc = CheckEntry(dir, line, &sums);
        if (rc != VEMO_CKSUM_OK) return rc;
        verified = true;
    }
    // A list that could not be read to its end is no proof.
    if (ferror(fp.get())) return VEMO_CKSUM_ERR_READ;
    if (blStrict) return VEMO_CKSUM_ERR_MISMATCH;
    return verified ? VEMO_CKSUM_OK : VEMO_CKSUM_ERR_MISMATCH;
}

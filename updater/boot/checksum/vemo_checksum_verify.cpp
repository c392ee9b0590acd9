// VEMOChecksumVerify: checks every file that a directory's checksum.vemo
// lists (checksum, size and sample) and the list's totals line.
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_run.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"

using namespace vemo::checksum;

namespace {

constexpr size_t kPathMax = 255;
constexpr const char kTotalsWord[] = "Vemocksum";

// The tool line of one listed file. 0 or VEMO_CKSUM_ERR_TOOL.
int MakeToolLine(const std::string &path, const struct stat &st)
{
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
        gToolLine = "0 0";
        return VEMO_CKSUM_OK;
    }
    if (S_ISLNK(st.st_mode)) {
        gToolLine = "0 " + std::to_string((long long)st.st_size);
        return VEMO_CKSUM_OK;
    }
    // The tool starts in "/": it gets the file by its absolute path.
    std::string abs = path;
    if (abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            gToolLine.reset();
            return VEMO_CKSUM_ERR_TOOL;
        }
        abs = std::string(cwd) + "/" + path;
    }
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    int status = vemo::RunCommand({VEMO_CHECKSUM_TOOL, "-o", "3", abs}, opt);
    gToolLine = out;
    return status == 0 ? VEMO_CKSUM_OK : VEMO_CKSUM_ERR_TOOL;
}

// Sums of the entries, kept as 32-bit words (the totals line's form).
struct Sums {
    uint32_t size = 0, position = 0, sample = 0;
};

// One entry line. 0 or a code.
int CheckEntry(const std::string &dir, const char *line, Sums *sums)
{
    Words words(line);
    std::string checksum, size, name, position, sample;
    if (!words.Next(kWordMax, &checksum) || !words.Next(kWordMax, &size) || !words.Next(kNameMax, &name) ||
        !words.Next(kWordMax, &position) || !words.Next(kWordMax, &sample))
        return VEMO_CKSUM_ERR_MISMATCH;
    long long nSize = 0, nPosition = 0, nSample = 0;
    if (!ParseNumber(size, &nSize) || !ParseNumber(position, &nPosition) || !ParseNumber(sample, &nSample) ||
        nPosition < INT_MIN || nPosition > INT_MAX)
        return VEMO_CKSUM_ERR_MISMATCH;

    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return VEMO_CKSUM_ERR_LSTAT;
    int rc = MakeToolLine(path, st);
    if (rc != VEMO_CKSUM_OK) return rc;

    sums->position += (uint32_t)nPosition;
    int probePosition = (int)nPosition, probeSum = 0;
    size_t probeSize = 0;
    rc = VEMOChecksumFileProbe(path.c_str(), &probePosition, &probeSum, &probeSize);
    if (rc != VEMO_CKSUM_OK) return rc;
    if (nSample != probeSum || nSize < 0 || (unsigned long long)nSize != probeSize) return VEMO_CKSUM_ERR_MISMATCH;
    sums->sample += (uint32_t)nSample;

    rc = VEMOChecksumCompareCksum(checksum.c_str(), size.c_str());
    if (rc != VEMO_CKSUM_OK) return rc;
    sums->size += (uint32_t)probeSize;
    return VEMO_CKSUM_OK;
}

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

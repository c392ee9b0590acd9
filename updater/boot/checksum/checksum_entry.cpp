// The check of one entry line of a checksum list (see checksum_text.h).
#include <limits.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_run.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"

namespace vemo::checksum {

namespace {

// The tool line of one listed file. 0 or VEMO_CKSUM_ERR_TOOL.
int MakeToolLine(const std::string &path, const struct stat &st)
{
    // Device nodes and FIFOs are never handed to the tool, which could block on them. Their entry
    // must list checksum 0 and size 0, the same size the probe reports.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
        gToolLine = "0 0";
        return VEMO_CKSUM_OK;
    }
    if (S_ISLNK(st.st_mode)) {
        // lstat gives a link the length of its target text, so a link to "abc" yields "0 3". The
        // target itself is not read.
        gToolLine = "0 " + std::to_string((long long)st.st_size);
        return VEMO_CKSUM_OK;
    }
    // The tool starts in "/": it gets the file by its absolute path.
    std::string abs = path;
    if (abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            // A line left from the previous file would otherwise remain for
            // VEMOChecksumCompareCksum to match against.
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

}  // namespace

// Reads checksum and size into one scratch word only to step over them. The limits must equal
// those in CheckEntry, so that both cut an overlong field at the same place and see the same name.
bool EntryName(const char *line, std::string *pName)
{
    Words words(line);
    std::string word;
    return words.Next(kWordMax, &word) && words.Next(kWordMax, &word) && words.Next(kNameMax, pName);
}

// On failure *sums may already hold the position and sample of the bad entry, so the caller must
// drop it after a nonzero result.
int CheckEntry(const std::string &dir, const char *line, Sums *sums)
{
    Words words(line);
    std::string checksum, size, name, position, sample;
    if (!words.Next(kWordMax, &checksum) || !words.Next(kWordMax, &size) || !words.Next(kNameMax, &name) ||
        !words.Next(kWordMax, &position) || !words.Next(kWordMax, &sample))
        return VEMO_CKSUM_ERR_MISMATCH;
    long long nSize = 0, nPosition = 0, nSample = 0;
    // The position is narrowed to int for the probe, so values outside that range are refused
    // here.
    if (!ParseNumber(size, &nSize) || !ParseNumber(position, &nPosition) || !ParseNumber(sample, &nSample) ||
        nPosition < INT_MIN || nPosition > INT_MAX)
        return VEMO_CKSUM_ERR_MISMATCH;

    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return VEMO_CKSUM_ERR_LSTAT;
    int rc = MakeToolLine(path, st);
    if (rc != VEMO_CKSUM_OK) return rc;

    // The listed position is added, not the offset the probe returns. Negative values wrap: -1
    // adds 0xFFFFFFFF, which TotalsMatch reproduces by casting its number the same way.
    sums->position += (uint32_t)nPosition;
    int probePosition = (int)nPosition, probeSum = 0;
    size_t probeSize = 0;
    rc = VEMOChecksumFileProbe(path.c_str(), &probePosition, &probeSum, &probeSize);
    if (rc != VEMO_CKSUM_OK) return rc;
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one.
    if (nSample != probeSum || nSize < 0 || (unsigned long long)nSize != probeSize) return VEMO_CKSUM_ERR_MISMATCH;
    sums->sample += (uint32_t)nSample;

    // Works on the gToolLine set above and compares text, so a size written "007" passes the
    // numeric test but fails against "7".
    rc = VEMOChecksumCompareCksum(checksum.c_str(), size.c_str());
    if (rc != VEMO_CKSUM_OK) return rc;
    sums->size += (uint32_t)probeSize;
    return VEMO_CKSUM_OK;
}

}  // namespace vemo::checksum

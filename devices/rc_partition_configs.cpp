/*
 * Gets a partition's start, size and id by running sfdisk and parsing the first line of its
 * listing. One helper, ParseNumber, serves the decimal and the hexadecimal fields, and a field it
 * rejects makes the whole call return PARTITION_SECTORS_ALL_ONES with the caller's outputs
 * untouched.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "vemo_partition.h"

namespace {

bool ParseNumber(const std::string &word, int base, unsigned long long *out)
{
    if (word.empty()) return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(word.c_str(), &end, base);
    // The whole word must be consumed, and errno catches overflow. The minus sign needs its own
    // test because strtoull accepts "-1" and wraps it to the largest value without an error.
    if (errno != 0 || !end || *end != '\0' || word[0] == '-') return false;
    *out = v;
    return true;
}

}  // namespace

// The one-line listing "<device> <start> <end> <sectors> <id> <system>".
extern "C" unsigned long long RCPartitionConfigs(int partNum, const char *szDisk,
                                                 unsigned long long *pullStart, int *pId)
{
    if (partNum < 1 || !szDisk) return PARTITION_SECTORS_ALL_ONES;
    // The prefix is dropped here and put back below, so a bare name and a full path are treated
    // alike.
    const char *disk = strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;

    std::string output;
    vemo::RunOptions opt;
    opt.output = &output;
    std::vector<std::string> argv = {PARTITION_SFDISK, "-l", "-uS", "-N" + std::to_string(partNum),
                                     std::string("/dev/") + disk};
    if (vemo::RunCommand(argv, opt) < 0) return PARTITION_SECTORS_ALL_ONES;

    std::string line = output.substr(0, output.find('\n'));
    if (line.size() > 255) line.resize(255);
    std::vector<std::string> words;
    size_t pos = 0;
    // Runs of blanks and tabs count as one separator, so column padding yields no empty words.
    while ((pos = line.find_first_not_of(" \t", pos)) != std::string::npos) {
        size_t end = line.find_first_of(" \t", pos);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    unsigned long long start = 0, size = 0, id = 0;
    // Word 2, the end sector, is skipped; the id is read in base 16, so "83" becomes 131, and must
    // fit one byte.
    if (words.size() < 6 || !ParseNumber(words[1], 10, &start) || !ParseNumber(words[3], 10, &size) ||
        !ParseNumber(words[4], 16, &id) || id > 0xFF)
        return PARTITION_SECTORS_ALL_ONES;
    if (pullStart) *pullStart = start;
    if (pId) *pId = static_cast<int>(id);
    return size;
}

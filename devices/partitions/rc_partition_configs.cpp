/*
 * Asks sfdisk about one partition and reads start, size and id from the first line it prints.
 * RCPartitionConfigs splits the line into words, hands them to the two strict parsers and returns
 * the size, with PARTITION_SECTORS_ALL_ONES as its failure value. The outputs are written only
 * after all three fields have parsed.
 */
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_number.h"
#include "private/vemo_run.h"
#include "vemo_partition.h"

namespace {

bool ParseDecimalWord(const std::string &word, unsigned long long *out)
{
    // uint64_t can be a different type from unsigned long long, so the parse goes through a local.
    uint64_t v = 0;
    if (!vemo::ParseDecimal(word, UINT64_MAX, v)) return false;
    *out = v;
    return true;
}

// The partition id, hexadecimal as sfdisk writes it.
bool ParseHexWord(const std::string &word, unsigned long long *out)
{
    // strtoull by itself would take leading blanks or a sign, so the first character must be a hex
    // digit.
    if (word.empty() || !isxdigit(static_cast<unsigned char>(word[0]))) return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(word.c_str(), &end, 16);
    if (errno != 0 || !end || *end != '\0') return false;
    *out = v;
    return true;
}

}  // namespace

// The one-line listing "<device> <start> <end> <sectors> <id> <system>".
extern "C" unsigned long long RCPartitionConfigs(int partNum, const char *szDisk, unsigned long long *pullStart,
                                                 int *pId)
{
    if (partNum < 1 || !szDisk) return PARTITION_SECTORS_ALL_ONES;
    // Both "sda" and "/dev/sda" end up as "/dev/sda" in the command.
    const char *disk = strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;

    std::string output;
    vemo::RunOptions opt;
    opt.output = &output;
    std::vector<std::string> argv = {PARTITION_SFDISK, "-l", "-uS", "-N" + std::to_string(partNum),
                                     std::string("/dev/") + disk};
    // Only a negative result stops here; after a positive one the parse decides whether the output
    // is usable.
    if (vemo::RunCommand(argv, opt) < 0) return PARTITION_SECTORS_ALL_ONES;

    std::string line = output.substr(0, output.find('\n'));
    if (line.size() > 255) line.resize(255);
    std::vector<std::string> words;
    size_t pos = 0;
    while ((pos = line.find_first_not_of(" \t", pos)) != std::string::npos) {
        size_t end = line.find_first_of(" \t", pos);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    unsigned long long start = 0, size = 0, id = 0;
    // In "/dev/sda1 256 4980735 4980480 83 Linux" the start is 256, the size 4980480 and the id
    // 0x83. The end sector is not read, and a system name of several words merely adds words past
    // the sixth.
    if (words.size() < 6 || !ParseDecimalWord(words[1], &start) || !ParseDecimalWord(words[3], &size) ||
        !ParseHexWord(words[4], &id) || id > 0xFF)
        return PARTITION_SECTORS_ALL_ONES;
    if (pullStart) *pullStart = start;
    if (pId) *pId = static_cast<int>(id);
    return size;
}

// Running the partitioning tool /sbin/sfdisk from an argument vector.
#ifndef VEMO_PRIVATE_SFDISK_H
#define VEMO_PRIVATE_SFDISK_H

#include <string>
#include <vector>

namespace vemo::sfdisk {

// Where the tool's standard output and error go.
enum class Output {
    kDiscard,   // /dev/null
    kTruncate,  // the file, emptied first
    kAppend     // the end of the file
};

// Runs /sbin/sfdisk with `args` (argv[0] not included). The output file is
// opened without following a link and must be a regular file of this
// user's own with one name; a file to be emptied is removed and created
// afresh. The exit
// status 0..255; -1 when the tool could not run, a signal ended it, or the
// output file could not be opened.
int Run(const std::vector<std::string> &args, Output output = Output::kDiscard, const std::string &file = {});

// The command as one line for the log ("/sbin/sfdisk -N1 ...").
std::string CommandLine(const std::vector<std::string> &args);

// The disk's name for per-disk file names: the text after a leading
// "/dev/", with any further '/' turned into '_' so that the name stays one
// file name.
std::string FileNameOf(const char *szDisk);

// Decimal and lower-case hexadecimal texts of a number.
std::string Dec(unsigned long long v);
std::string Hex(unsigned int v);

}  // namespace vemo::sfdisk

#endif

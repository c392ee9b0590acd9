// The progress files of background dd copies of disks:
// /tmp/vemodd.<device name>.<pid>, one line "%llu/%llu\n" (bytes copied /
// bytes to copy), written by the copying process.
#ifndef VEMO_PRIVATE_DD_PROGRESS_H
#define VEMO_PRIVATE_DD_PROGRESS_H

#include <string>

namespace vemo::dd {

struct Copy {
    std::string file;  // the progress file
    int pid = 0;       // the copying process
};

// The first live copy of the device (a name or path; its name is the text
// after the last '/'), in the order of the file names. Only regular files
// owned by root, not links, whose name ends in a plain pid count; files
// whose process is gone are deleted on the way. With `requireDd` the
// process must be a dd reading or writing that device (its
// /proc/<pid>/cmdline). false when no copy is found.
bool FindLiveCopy(const char *szDevPath, bool requireDd, Copy *out);

}  // namespace vemo::dd

#endif

#include "vemo_sfdisk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_partition.h"

namespace vemo::sfdisk {

int Run(const std::vector<std::string> &args, Output output, const std::string &file)
{
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(PARTITION_SFDISK);
    argv.insert(argv.end(), args.begin(), args.end());
    if (output == Output::kDiscard) return RunCommand(argv);

    // The files live under fixed names in /tmp, where anyone may put a name
    // first: a file to be emptied is made afresh (a link planted under its
    // name is removed, never written through), and a file to be appended to
    // must be root's own regular file with no other name.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (output == Output::kAppend) {
        flags |= O_APPEND;
    } else {
        flags |= O_EXCL;
        if (unlink(file.c_str()) != 0 && errno != ENOENT) {
            VEMO_LOG("Failed to remove %s, errno=%m", file.c_str());
            return -1;
        }
    }
    UniqueFd fd(open(file.c_str(), flags, 0644));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid != geteuid()) {
        VEMO_LOG("Failed to open %s, errno=%m", file.c_str());
        return -1;
    }
    std::string text;
    RunOptions opt;
    opt.output = &text;
    opt.merge_stderr = true;
    int rc = RunCommand(argv, opt);
    if (!WriteFull(fd.get(), text.data(), text.size())) VEMO_LOG("Failed to write %s, errno=%m", file.c_str());
    return rc;
}

std::string CommandLine(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{PARTITION_SFDISK};
    argv.insert(argv.end(), args.begin(), args.end());
    return CommandText(argv);
}

std::string FileNameOf(const char *szDisk)
{
    std::string name = szDisk ? szDisk : "";
    if (name.compare(0, 5, "/dev/") == 0) name.erase(0, 5);
    for (char &c : name)
        if (c == '/') c = '_';
    return name;
}

std::string Dec(unsigned long long v) { return std::to_string(v); }

std::string Hex(unsigned int v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

}  // namespace vemo::sfdisk

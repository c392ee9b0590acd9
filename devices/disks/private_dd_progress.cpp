/*
 * Finds a live copy of a disk through marker files in /tmp whose names carry the disk name and a
 * pid. FindLiveCopy gathers the matching names, sorts them and takes the first one that passes its
 * checks on the file, the process and, on request, the command line. Markers of dead processes are
 * deleted on the way, so a lookup can change /tmp.
 */
#include "vemo_dd_progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "private/vemo_fd.h"
#include "vemo_disk_info.h"
#include "vlibc_proc.h"

namespace vemo::dd {
namespace {

// The pid of a file name "vemodd.<name>.<digits>", or 0.
int PidOfName(const std::string &fileName, const std::string &prefix)
{
    if (fileName.compare(0, prefix.size(), prefix) != 0) return 0;
    std::string digits = fileName.substr(prefix.size());
    // Ten digits are enough for INT_MAX (2147483647) and keep the sum below from overflowing.
    // "9999999999" passes here and is refused by the range test at the end.
    if (digits.empty() || digits.size() > 10) return 0;
    long long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= INT_MAX ? static_cast<int>(pid) : 0;
}

// True when the process is a dd with "if=<device>" or "of=<device>".
bool IsDdOfDevice(int pid, const std::string &devPath)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    std::string cmdline;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd.get(), buf, sizeof buf)) > 0 && cmdline.size() < 65536)
        cmdline.append(buf, static_cast<size_t>(n));
    std::vector<std::string> argv;
    size_t pos = 0;
    // The kernel separates the arguments with NUL bytes: "dd\0if=/dev/sda\0" splits into "dd" and
    // "if=/dev/sda". A last piece without a NUL runs to the end of the text.
    while (pos < cmdline.size()) {
        size_t end = cmdline.find('\0', pos);
        if (end == std::string::npos) end = cmdline.size();
        argv.push_back(cmdline.substr(pos, end - pos));
        pos = end + 1;
    }
    if (argv.empty()) return false;
    const std::string &prog = argv[0];
    size_t slash = prog.rfind('/');
    // The directory is dropped and the rest compared whole, so "/bin/dd" counts and "ddx" does
    // not.
    if ((slash == std::string::npos ? prog : prog.substr(slash + 1)) != "dd") return false;
    for (size_t i = 1; i < argv.size(); i++)
        if (argv[i] == "if=" + devPath || argv[i] == "of=" + devPath) return true;
    return false;
}

}  // namespace

bool FindLiveCopy(const char *szDevPath, bool requireDd, Copy *out)
{
    if (!szDevPath) return false;
    const char *slash = strrchr(szDevPath, '/');
    const std::string name = slash ? slash + 1 : szDevPath;
    if (name.empty()) return false;
    const std::string dir = "/tmp";
    const std::string prefix = "vemodd." + name + ".";

    // Names are collected first, so that the unlink below does not change the directory while it
    // is being read. The sort makes the choice independent of directory order; it compares text,
    // so pid 100 comes before pid 99.
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    while (struct dirent *e = readdir(d))
        if (PidOfName(e->d_name, prefix) > 0) files.push_back(e->d_name);
    closedir(d);
    std::sort(files.begin(), files.end());

    for (const std::string &f : files) {
        const std::string path = dir + "/" + f;
        struct stat st;
        // Only regular files owned by root count. lstat looks at a symbolic link itself, which
        // then fails S_ISREG. Files refused here are left in place.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0) continue;
        const int pid = PidOfName(f, prefix);
        if (!VLIBCProcIsPidAlive(pid)) {
            unlink(path.c_str());
            continue;
        }
        // A pid can be reused by another program, so being alive does not prove that the copy
        // still runs; requireDd asks for the dd command line too. The marker is kept on a
        // mismatch.
        if (requireDd && !IsDdOfDevice(pid, "/dev/" + name)) continue;
        out->file = path;
        out->pid = pid;
        return true;
    }
    return false;
}

}  // namespace vemo::dd

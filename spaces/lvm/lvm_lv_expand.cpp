// lvm_lv_expand: grows an LV by a size, or over all the free space of its VG.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

namespace {

constexpr const char *kExpandLog = "/var/log/lv_log_expand";

// O_TRUNC leaves only the output of the latest run in the file. A write failure is logged and does
// not change the result of the expansion.
void WriteLog(const std::string &text)
{
    vemo::UniqueFd fd = vemo::EntryOpen(kExpandLog, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0644);
    if (fd.get() < 0 || !vemo::WriteFull(fd.get(), text.data(), text.size()))
        VEMO_LOG("Failed to write %s, errno=%m", kExpandLog);
}

}  // namespace

// Builds one lvextend command for "VG path/LV name", runs it with stdout and stderr caught in one
// string, and saves that string through WriteLog.
extern "C" int lvm_lv_expand(const char *szVGPath, const char *szLVName, unsigned long long ullSizeMB)
try {
    if (!szVGPath || !szLVName) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::vector<std::string> argv{"/sbin/lvextend", "--alloc", "inherit", std::string(szVGPath) + "/" + szLVName};
    // Size 0 stands for no fixed size: the LV is then sized against 100% of its VG.
    if (ullSizeMB == 0) {
        argv.push_back("-l100%VG");
    } else {
        argv.push_back("--size");
        // Without a plus sign lvextend reads this as the new total size, not an amount to add:
        // 2048 gives "2048M".
        argv.push_back(std::to_string(ullSizeMB) + "M");
    }
    std::string output;
    vemo::RunOptions opt;
    opt.output = &output;
    opt.merge_stderr = true;
    const int rc = vemo::RunCommand(argv, opt);
    // Written before rc is checked, so the output of a failed run is kept too.
    WriteLog(output);
    if (rc != 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

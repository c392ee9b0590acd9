// The check of the boot partition's file system (see boot_fs_check.h).
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "updater/boot/lock/boot_fs_check.h"
#include "vemo_fs_info.h"

namespace vemo::bootlock {

namespace {

// e2fsck's exit status: bit 0 errors corrected, bit 1 corrected and a
// reboot advised (for a mounted root); anything above is a failure.
constexpr int kFsckCorrected = 1 | 2;

// The last lines of the checker's output, for the log.
std::string Tail(const std::string &text, size_t lines)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') end--;
    size_t pos = end;
    for (size_t n = 0; n < lines && pos > 0; n++) {
        size_t nl = text.rfind('\n', pos - 1);
        pos = nl == std::string::npos ? 0 : nl;
    }
    std::string tail = text.substr(pos, end - pos);
    for (char &c : tail)
        if (c == '\n') c = ' ';
    return tail;
}

}  // namespace

bool CheckBootFileSystem(const char *device)
{
    // A mounted partition is opened exclusively by its file system.
    vemo::UniqueFd fd(open(device, O_RDONLY | O_EXCL | O_CLOEXEC));
    if (!fd.valid() && errno == EBUSY) return true;
    fd.reset();
    int type = fs_super_block_type_get(device);
    if (type != FS_TYPE_EXT3 && type != FS_TYPE_EXT4) return true;
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    int status = vemo::RunCommand({kFsChecker, "-p", device}, opt);
    if (status >= 0 && (status & ~kFsckCorrected) == 0) {
        if (status != 0)
            VEMO_LOG("the boot partition %s was repaired by %s: %s", device, kFsChecker, Tail(out, 3).c_str());
        return true;
    }
    VEMO_LOG("the boot partition %s has errors that %s -p cannot repair (exit %d): %s", device, kFsChecker, status,
             Tail(out, 3).c_str());
    VEMO_SET_ERR(VLIBERR_BAD_DATA);
    return false;
}

}  // namespace vemo::bootlock

// Writing files onto the boot partition (see vemo_boot_files.h).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace vemo::bootimg {

namespace {

// Blocks kept free beside the new files: directory and indirect blocks.
constexpr uint64_t kRoomMargin = 64 * 1024;

}  // namespace

bool SyncPath(const std::string &path)
{
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

bool SyncFileSystem(const std::string &path)
{
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && syncfs(fd.get()) == 0;
}

std::string BootTemp(const char *name) { return BootFile(("." + std::string(name) + ".tmp").c_str()); }

void RemoveBootTemps(const std::vector<const char *> &names)
{
    for (const char *name : names) unlink(BootTemp(name).c_str());
}

bool BootHasRoom(uint64_t bytes)
{
    struct statvfs st;
    if (statvfs(VEMO_BOOT_MOUNT, &st) != 0) return false;
    uint64_t avail = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return avail >= bytes + kRoomMargin;
}

uint64_t FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool StageBootFile(const std::string &source, const char *name, bool viaTemp, std::string *pCommand)
{
    std::string target = viaTemp ? BootTemp(name) : BootFile(name);
    std::vector<std::string> cp = {"/bin/cp", "-f", source, target};
    *pCommand = vemo::updt::CommandText(cp);
    if (vemo::updt::Run(cp) != 0) {
        if (viaTemp) unlink(target.c_str());
        return false;
    }
    // The data must be on the medium before the name points at it.
    if (!SyncPath(target)) {
        int e = errno;
        VEMO_LOG("fail to sync %s, errno = %d", target.c_str(), e);
        if (viaTemp) unlink(target.c_str());
        return false;
    }
    return true;
}

bool CommitBootFile(const char *name)
{
    std::string temp = BootTemp(name), target = BootFile(name);
    if (rename(temp.c_str(), target.c_str()) == 0) return true;
    int e = errno;
    VEMO_LOG("fail to rename %s to %s, errno = %d", temp.c_str(), target.c_str(), e);
    unlink(temp.c_str());
    return false;
}

bool SyncBootPartition()
{
    if (SyncPath(VEMO_BOOT_MOUNT) && SyncFileSystem(VEMO_BOOT_MOUNT)) return true;
    int e = errno;
    VEMO_LOG("fail to sync the boot partition %s, errno = %d", VEMO_BOOT_MOUNT, e);
    return false;
}

}  // namespace vemo::bootimg

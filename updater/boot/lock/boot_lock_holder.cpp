// The holder record of the boot lock (see boot_lock_holder.h).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/lock/boot_lock_holder.h"

namespace vemo::bootlock {

namespace {

// A whole small file of root's, not followed through a link.
bool ReadSmallFile(const char *path, std::string *pText, bool rootOnly)
{
    vemo::UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (rootOnly && st.st_uid != 0) return false;
    char buf[1024];
    ssize_t n = vemo::ReadFull(fd.get(), buf, sizeof buf - 1);
    if (n < 0) return false;
    pText->assign(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

bool ProcessStart(pid_t pid, unsigned long long *pStart)
{
    if (pid <= 0) return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::string text;
    if (!ReadSmallFile(path, &text, false)) return false;
    // The name in parentheses may hold blanks and ')': the fields follow the
    // last ')'. The start time is field 22, the 20th after the name.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    const char *p = text.c_str() + close + 1;
    for (int field = 3; field < 22; field++) {
        while (*p == ' ') p++;
        while (*p && *p != ' ') p++;
        if (!*p) return false;
    }
    while (*p == ' ') p++;
    char *end = nullptr;
    errno = 0;
    unsigned long long start = strtoull(p, &end, 10);
    if (errno != 0 || end == p) return false;
    *pStart = start;
    return true;
}

bool ReadHolder(HolderRecord *pRecord)
{
    std::string text;
    if (!ReadSmallFile(VEMO_BOOT_HOLDER_FILE, &text, true)) return false;
    int pid = 0, mounted = 0, counted = 0;
    unsigned long long start = 0;
    if (sscanf(text.c_str(), "pid=%d start=%llu mount=%d count=%d", &pid, &start, &mounted, &counted) != 4 || pid <= 0)
        return false;
    pRecord->pid = pid;
    pRecord->start = start;
    pRecord->mounted = mounted != 0;
    pRecord->counted = counted != 0;
    return true;
}

bool WriteHolder(bool mounted, bool counted)
{
    unsigned long long start = 0;
    if (!ProcessStart(getpid(), &start)) return false;
    char line[128];
    int len = snprintf(line, sizeof line, "pid=%d start=%llu mount=%d count=%d\n", static_cast<int>(getpid()), start,
                       mounted ? 1 : 0, counted ? 1 : 0);
    // Made whole under a name of its own, then put in place.
    char temp[] = VEMO_BOOT_HOLDER_FILE ".XXXXXX";
    vemo::UniqueFd fd(mkostemp(temp, O_CLOEXEC));
    if (!fd.valid()) return false;
    bool ok = vemo::WriteFull(fd.get(), line, static_cast<size_t>(len)) && fchmod(fd.get(), 0644) == 0;
    fd.reset();
    if (!ok || rename(temp, VEMO_BOOT_HOLDER_FILE) != 0) {
        unlink(temp);
        return false;
    }
    return true;
}

void ClearOwnHolder()
{
    HolderRecord rec;
    if (ReadHolder(&rec) && rec.pid == getpid()) unlink(VEMO_BOOT_HOLDER_FILE);
}

bool CleanUpDeadHolder(bool usbBoot)
{
    HolderRecord rec;
    if (!ReadHolder(&rec)) return true;
    if (rec.pid == getpid()) return true;
    unsigned long long start = 0;
    // The same pid with another start time is another process.
    if (ProcessStart(rec.pid, &start) && start == rec.start) return false;

    VEMO_LOG("the boot lock's last holder (pid %d) is gone: cleaning up what it left (mount %d, install flag %d)",
             static_cast<int>(rec.pid), rec.mounted ? 1 : 0, rec.counted ? 1 : 0);
    if (rec.mounted && umount(VEMO_BOOT_MOUNT) != 0 && errno != EINVAL && errno != ENOENT) {
        // Still in use: the taker finds it busy, as with any other mount.
        int e = errno;
        VEMO_LOG("fail to unmount %s left by pid %d, errno = %d", VEMO_BOOT_MOUNT, static_cast<int>(rec.pid), e);
        return false;
    }
    if (rec.counted && usbBoot) {
        vemo::UniqueFd fd(open(VEMO_BOOT_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
        if (!fd.valid() || write(fd.get(), "0", 1) != 1) {
            VEMO_LOG("fail to lower the install flag %s left by pid %d", VEMO_BOOT_INSTALL_FLAG,
                     static_cast<int>(rec.pid));
            return false;
        }
    }
    unlink(VEMO_BOOT_HOLDER_FILE);
    return true;
}

}  // namespace vemo::bootlock

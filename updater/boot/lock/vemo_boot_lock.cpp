// VEMOBootLock: takes the boot lock and mounts the boot partition, or
// unmounts it and releases the lock.
#include <stddef.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/lock/boot_fs_check.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/lock/boot_lock_holder.h"
#include "updater/boot/lock/boot_lock_state.h"
#include "vemo_system_boot.h"

namespace {

// Waits for the boot semaphore (no time limit). true when this process
// holds it.
bool WaitSem()
{
    int id = -1;
    if (!VEMOBootSemGet(&id)) {
        VEMO_LOG("VEMOBootSemGet fail\n");
        return false;
    }
    struct sembuf op = {0, -1, SEM_UNDO};
    int rc;
    do {
        rc = semop(id, &op, 1);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        VEMO_LOG("semop fail semid %d errno %d\n", id, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return false;
    }
    vemo::bootlock::gSemHolder = getpid();
    return true;
}

// Raises the kernel's count of boot-device users. On failure the semaphore
// is given back at once.
bool RaiseCount()
{
    vemo::UniqueFd fd(open(VEMO_BOOT_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
    bool ok = true;
    if (!fd.valid()) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to open %s", __FILE_NAME__, __LINE__, VEMO_BOOT_INSTALL_FLAG);
        VEMO_SET_ERR(VLIBERR_OPEN);
        ok = false;
    } else if (write(fd.get(), "1", 1) != 1) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to inc refcnt on %s", __FILE_NAME__, __LINE__, VEMO_BOOT_INSTALL_FLAG);
        VEMO_SET_ERR(VLIBERR_WRITE);
        ok = false;
    }
    if (!ok) {
        if (!VEMOBootSemSignal()) VEMO_LOG("Signal fail");
        return false;
    }
    vemo::bootlock::gCountRaiser = getpid();
    return true;
}

int Take(const char *szDevice)
{
    if (!WaitSem()) {
        VEMO_LOG("Wait fail");
        return -1;
    }
    const bool usbBoot = manutil_is_usb_boot() != 0;
    // A killed holder gave the semaphore back, but not its mount or count.
    // A live holder's record stays: the partition is then busy (the mount
    // below fails).
    const bool recordFree = vemo::bootlock::CleanUpDeadHolder(usbBoot);
    if (usbBoot && !RaiseCount()) return -1;
    // Recorded before the mount, so that a holder killed from here on can be
    // cleaned up after.
    if (recordFree && !vemo::bootlock::WriteHolder(true, vemo::bootlock::RaisedCount()))
        VEMO_LOG("fail to record the holder of the boot lock in %s", VEMO_BOOT_HOLDER_FILE);

    // Anyone may create names in /tmp: only a real directory of root's own is
    // the mount point; anything else there is replaced.
    struct stat st;
    if (lstat(VEMO_BOOT_MOUNT, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(VEMO_BOOT_MOUNT);
    if ((mkdir(VEMO_BOOT_MOUNT, 0777) != 0 && errno != EEXIST) || lstat(VEMO_BOOT_MOUNT, &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to mkdir.", __FILE_NAME__, __LINE__);
        VEMO_SET_ERR(VLIBERR_MKDIR);
        VEMOBootRelease();
        return -1;
    }
    // Checked as the box's boot checks it, before anything can be written.
    if (!vemo::bootlock::CheckBootFileSystem(szDevice)) {
        VEMOBootRelease();
        return -1;
    }
    if (mount(szDevice, VEMO_BOOT_MOUNT, "ext2", MS_SILENT, nullptr) == 0) return 0;
    if (errno != EBUSY) {
        if (mount(szDevice, VEMO_BOOT_MOUNT, "vfat", MS_SILENT, nullptr) == 0) return 0;
        if (errno != EBUSY)
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): failed to mount boot device %s %s (errno:%d)", __FILE_NAME__, __LINE__,
                         szDevice, VEMO_BOOT_MOUNT, errno);
    }
    // Already mounted there (EBUSY) is not logged.
    VEMO_SET_ERR(VLIBERR_SYSCALL);
    VEMOBootRelease();
    return -1;
}

}  // namespace

extern "C" int VEMOBootLock(const char *szDevice, int op)
{
    if (op == VEMO_BOOT_LOCK_TAKE) {
        if (!VEMO_ARG_OK(NULL == szDevice || *szDevice, 0)) return -1;
        return Take(szDevice ? szDevice : VEMO_BOOT_DEVICE);
    }
    umount(VEMO_BOOT_MOUNT);
    VEMOBootRelease();
    return 0;
}

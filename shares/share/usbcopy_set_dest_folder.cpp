// USBCopySetDestFolder: stores the copy destination of a kind and tells
// the event daemon whether the device being applied fits into it.
#include <signal.h>
#include <sys/statfs.h>
#include <sys/vfs.h>

#include <cstdint>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_share.h"
#include "vemo_usbcopy_keys.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// True only for a non-empty value; a null key or a failed read counts as nothing being applied.
bool ReadApplying(const char *szKey, char *szValue, size_t cbValue)
{
    if (!szKey) return false;
    return VLIBCFileGetKeyValue(vemo::kUsbDiskApplying, szKey, szValue, cbValue, 0) > 0 && szValue[0];
}

}  // namespace

// The setting is stored first; signals and the detect tool come afterwards, and trouble there does
// not change the result.
extern "C" int USBCopySetDestFolder(int kind, const VEMOSHARE *pShare)
try {
    if (0 == kind) {
        VEMO_LOG("Bad parameter");
        return -1;
    }
    const vemo::UsbCopyKeys *keys = vemo::UsbCopyKeysOf(kind);
    const char *szDest = (pShare && pShare->szName) ? pShare->szName : SZK_EMPTY_FOLDER_DEFAULT;
    const char *szSharePath = pShare ? pShare->szPath : nullptr;
    {
        // The block ends the lock before the daemon is signalled or the detect tool is started.
        vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
        if (!lock.held()) {
            VEMO_LOG("Failed to lock vemoinfo");
            return -1;
        }
        int written = -1;
        // Without keys, written stays -1 and the function returns below, before keys->dev is used.
        if (!keys) VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        else written = VLIBCFileSetKeyValue(VLIBC_INFO_CONF, keys->folder, szDest, VLIBC_INFO_PAIR_FORMAT);
        // The release comes first in the condition, so it also runs when the write failed.
        if (lock.Release() != 0 || written < 0) return -1;
    }
    if (!szDest[0]) {
        USBCopyNotifyDaemon(SIGUSR2);
        return 0;
    }
    char szDev[64] = "";
    if (!ReadApplying(keys->dev, szDev, sizeof szDev)) {
        // No device is being applied: let the detect tool look again.
        vemo::RunCommand({"/usr/vemo/bin/vemousbcam", "--detect"});
        return 0;
    }
    char szMount[4096] = "";
    if (!ReadApplying(keys->path, szMount, sizeof szMount) || !szSharePath) return 0;
    struct statfs dest, dev;
    vemo::UniqueFd destDir = vemo::DirOpenNoFollow(szSharePath), devDir = vemo::DirOpenNoFollow(szMount);
    // Sizes that cannot be measured send no signal; the destination is already stored, so this is
    // still success.
    if (!destDir.valid() || !devDir.valid() || fstatfs(destDir.get(), &dest) != 0 || fstatfs(devDir.get(), &dev) != 0)
        return 0;
    // Blocks kept for root count as used, since f_bavail leaves them out. With 1000 blocks, 400
    // available and a block size of 4096, used is 600 * 4096 = 2457600 bytes.
    const uint64_t used = (static_cast<uint64_t>(dev.f_blocks) - dev.f_bavail) * static_cast<uint64_t>(dev.f_bsize);
    const uint64_t free = static_cast<uint64_t>(dest.f_bavail) * static_cast<uint64_t>(dest.f_bsize);
    // An exact fit counts as too small: used equal to free sends SIGUSR2.
    USBCopyNotifyDaemon(used >= free ? SIGUSR2 : SIGUSR1);
    return 0;
}
VEMO_GUARD_END(-1)

// The check of the boot partition's file system before it is mounted
// writable, as the box's own boot checks it: a power cut while the
// partition was mounted leaves its bitmaps and free counts stale, and a
// write on top of them finds room that is not there, or none that is.
#ifndef VEMO_UPDATER_BOOT_FS_CHECK_H
#define VEMO_UPDATER_BOOT_FS_CHECK_H

namespace vemo::bootlock {

// The file-system checker of the box.
inline constexpr char kFsChecker[] = "/sbin/e2fsck";

// With the boot semaphore held and `device` not mounted: an ext2 (ext3,
// ext4) partition goes through `e2fsck -p`, which repairs what it can and
// passes over a partition marked clean. True when the partition may be
// mounted: checked and clean or repaired, not an ext file system (a vfat
// partition has no checker here), or in use already (a mounted partition
// cannot be checked; the mount then tells). False, logged, when the checker
// leaves errors uncorrected or cannot run.
bool CheckBootFileSystem(const char *device);

}  // namespace vemo::bootlock

#endif

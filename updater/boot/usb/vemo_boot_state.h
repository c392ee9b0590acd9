// Paths of the USB boot device installer: the patch's files, the boot
// partition's and those of the backup folder.
#ifndef VEMO_UPDATER_VEMO_BOOT_STATE_H
#define VEMO_UPDATER_VEMO_BOOT_STATE_H

#include <string>

#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/patch_info.h"
#include "updater/updt_globals.h"
#include "updater/updt_run.h"
#include "updater/boot/usb/vemo_boot.h"

namespace vemo::bootimg {

inline std::string PatchFile(const char *name) { return vemo::updt::PathIn(gszPatchDir, name); }
inline std::string BootFile(const char *name) { return vemo::updt::PathIn(VEMO_BOOT_MOUNT, name); }
inline std::string BackupDir() { return vemo::updt::PathIn(gszVolume, VEMO_BOOT_BACKUP_DIR); }
inline std::string BackupFile(const char *name) { return vemo::updt::PathIn(BackupDir(), name); }

}  // namespace vemo::bootimg

#endif

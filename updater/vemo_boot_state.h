// What the image backup of this process saved, shared by the backup and
// the restore of the USB boot device installer.
#ifndef VEMO_UPDATER_VEMO_BOOT_STATE_H
#define VEMO_UPDATER_VEMO_BOOT_STATE_H

#include <string>

#include "updater/boot_lock.h"
#include "updater/patch_info.h"
#include "updater/updt_globals.h"
#include "updater/updt_run.h"
#include "updater/vemo_boot.h"

namespace vemo::bootimg {

// The predecessor of one file on the boot partition.
enum class Saved {
    kUntouched, // not saved (no backup in this run, or its copy failed): a restore leaves it
    kSaved,     // copied into the backup folder: a restore copies it back
    kAbsent     // the boot partition had no such file: a restore removes it
};

inline Saved gRowSaved[UPDT_PATCH_INFO_MAX_ROWS] = {};
inline Saved gChecksumSaved = Saved::kUntouched;

inline std::string PatchFile(const char *name) { return vemo::updt::PathIn(gszPatchDir, name); }
inline std::string BootFile(const char *name) { return vemo::updt::PathIn(VEMO_BOOT_MOUNT, name); }
inline std::string BackupDir() { return vemo::updt::PathIn(gszVolume, VEMO_BOOT_BACKUP_DIR); }
inline std::string BackupFile(const char *name) { return vemo::updt::PathIn(BackupDir(), name); }

}  // namespace vemo::bootimg

#endif

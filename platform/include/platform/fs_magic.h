// The file-system magic of a path (statfs's f_type).
//
// On a box the kernel answers. This machine's kernel has no vfat, ntfs,
// cifs, hfsplus or reiserfs driver, so the file /run/vemo_platform/fs_types
// (absent on a box) may name such kinds for mount points, one
// "<mount point> <type>" line each (vfat, ntfs, cifs, hfsplus, reiserfs): a
// path at or below a listed mount point reports that kind's magic, the
// deepest listed mount point winning.
#ifndef VEMO_PLATFORM_FS_MAGIC_H
#define VEMO_PLATFORM_FS_MAGIC_H

#include <string>

namespace vemo::platform {

// The file of the emulated kinds.
inline constexpr const char *kFsTypesFile = "/run/vemo_platform/fs_types";

// 0 with *magic set, or -1 with statfs's errno (the path must exist).
int FsMagicGet(const char *path, unsigned long long *magic);

// The type name the file of the emulated kinds gives the path ("hfsplus" ...), or "" when
// it names none (always "" on a box).
std::string FsEmulatedType(const char *path);

}  // namespace vemo::platform

#endif

// Writing files onto the boot partition so that a power cut leaves each of
// them whole: a file is copied to a temporary name on the partition when it
// has room (else in place), synced, and then renamed over the old one; the
// directory and the file system are synced once everything is in place.
#ifndef VEMO_UPDATER_VEMO_BOOT_FILES_H
#define VEMO_UPDATER_VEMO_BOOT_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace vemo::bootimg {

// fsync of a file or a directory. False (errno set) on failure.
bool SyncPath(const std::string &path);

// syncfs of the file system that holds `path`. False on failure.
bool SyncFileSystem(const std::string &path);

// The temporary name of `name` on the boot partition (".<name>.tmp").
std::string BootTemp(const char *name);

// Removes the temporaries of `names` that a killed run left on the boot
// partition.
void RemoveBootTemps(const std::vector<const char *> &names);

// Whether the boot partition can take `bytes` more besides what it holds,
// with a margin for the file system's own blocks.
bool BootHasRoom(uint64_t bytes);

// The size of a file; 0 when it cannot be looked at.
uint64_t FileSize(const std::string &path);

// Copies `source` (cp -f) to the boot partition as `name`: to its temporary
// name with `viaTemp`, else over the file itself; then syncs the copy. On
// failure *pCommand holds the copy command; a temporary is removed.
bool StageBootFile(const std::string &source, const char *name, bool viaTemp, std::string *pCommand);

// Renames the temporary of `name` over the file. False on failure.
bool CommitBootFile(const char *name);

// Syncs the boot partition's directory and its file system; logs a failure.
bool SyncBootPartition();

}  // namespace vemo::bootimg

#endif

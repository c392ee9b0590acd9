// Writing files onto the boot partition so that a power cut leaves each of
// them whole wherever the room allows it, and so that no old file is cut
// short before its new bytes are known to fit.
//
// The room is the partition's free blocks as the file system counts them
// (the partition was checked before it was mounted), with what each
// replaced file frees once its name points at the new one. With room for
// every file beside the old ones, each goes to a temporary name, is synced,
// and the names are switched when all of them are whole. The partition is
// ext2, without a journal: whatever a power cut leaves of the order in
// which the kernel wrote its blocks must be for e2fsck -p to repair, so a
// new file's name is on the medium before its data, and a file's data
// leaves the medium before its last name (a replaced file keeps a second
// name until the switch is on the medium). With less, the
// files go one at a time, each beside its old one while the room allows it
// (the rename frees the old blocks for the next file), else in place: the
// blocks the new bytes need beyond the old file's end are taken first,
// while the old bytes are still whole (a failure there cuts the file back
// to its old length), then the old bytes are overwritten. A file that fits
// neither way fails the plan before anything is written. The directory and
// the file system are synced once everything is in place.
#ifndef VEMO_UPDATER_VEMO_BOOT_FILES_H
#define VEMO_UPDATER_VEMO_BOOT_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "updater/boot/patch_info.h"

namespace vemo::bootimg {

// fsync of a file or a directory. False (errno set) on failure.
bool SyncPath(const std::string &path);

// syncfs of the file system that holds `path`. False on failure.
bool SyncFileSystem(const std::string &path);

// The temporary name of `name` on the boot partition (".<name>.tmp").
std::string BootTemp(const char *name);

// Removes the temporaries (and the old files' second names) of `names`
// that a killed run left on the boot partition.
void RemoveBootTemps(const std::vector<const char *> &names);

// Removes the boot partition's file `name`, emptied on the medium first
// (a file with data and without a name is an error that e2fsck -p leaves).
void RemoveBootFile(const char *name);

// One file to put on the boot partition: its new bytes and its name there.
struct BootPut {
    std::string source;
    const char *name;
};

enum class BootWay { kBeside, kInPlace };

struct BootPlan {
    bool together = false;      // every file beside, the names switched at the end
    std::vector<BootWay> ways;  // else, per file, in order
};

// The blocks of `blockSize` bytes that an ext2 file of `bytes` takes: its
// data and its indirect blocks.
uint64_t BlocksFor(uint64_t bytes, uint64_t blockSize);

// Plans `puts` (in their order) on the boot partition as it is now. False,
// with the file that does not fit logged, when one fits neither beside nor
// in place.
bool PlanBootPuts(const std::vector<BootPut> &puts, BootPlan *pPlan);

// Puts the files as planned, each synced. With `keepGoing` a failed file
// does not stop the others. False when any file failed (their names go to
// `pFailed` when given); a temporary is removed, an in-place write that
// failed leaves its file as it got.
bool PutBootFiles(const std::vector<BootPut> &puts, const BootPlan &plan, bool keepGoing,
                  std::vector<const char *> *pFailed = nullptr);

// The first half of a plan that puts every file beside: each file whole
// under its temporary name, synced (*pStaged says which). False when any
// failed; the temporaries stay for SwitchBootFiles or RemoveBootTemps.
bool StageBootFiles(const std::vector<BootPut> &puts, bool keepGoing, std::vector<bool> *pStaged);

// The second half: points each staged name at its temporary, the old files
// keeping a second name until the switch is on the medium. A switch that
// cannot be synced is taken back (the old files keep their names). False
// when any name failed (*pDone says which went through).
bool SwitchBootFiles(const std::vector<const char *> &names, const std::vector<bool> &staged, bool keepGoing,
                     std::vector<bool> *pDone);

// The install of the patch's images and checksum list (VEMOBootInstallPatch).
// With `deferSwitch`, where every file fits beside its old one, the files
// are only staged under their temporary names (*pDeferred set): the old
// images stay the boot partition's until VEMOBootSwitchPatch.
int InstallImages(const UpdtPlan *pPlan, int blBootOnly, bool deferSwitch, bool *pDeferred);

// The names of the files that an install puts on the boot partition: the
// checksum list and the plan's images (rows to update).
std::vector<const char *> InstalledNames(const UpdtPlan *pPlan);

// Syncs the boot partition's directory and its file system; logs a failure.
bool SyncBootPartition();

}  // namespace vemo::bootimg

#endif

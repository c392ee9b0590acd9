// space_disk_block_set: writes the space super block to a list of disks.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_space_block_io.h"
#include "vemo_space_field.h"

namespace {

using vemo::spaces::space_int_string_write;
using vemo::spaces::space_int_write;
using vemo::spaces::space_text_field_write;

// Whether the disk is a member of an md array numbered above 100: those
// arrays keep their own records on their disks.
bool InHighArray(const char *path)
{
    // The member entry in sysfs uses the bare device name: /dev/sda3 is looked up as dev-sda3.
    const char *name = strncmp(path, "/dev/", 5) == 0 ? path + 5 : path;
    vemo::UniqueFd blocks = vemo::DirOpenNoFollow("/sys/block");
    DIR *dir = blocks.valid() ? fdopendir(blocks.get()) : nullptr;
    // Once fdopendir succeeds the stream owns the descriptor and closedir closes it. Without the
    // release it would be closed twice.
    if (dir) blocks.release();
    // When /sys/block cannot be listed, the disk counts as outside such an array and is therefore
    // written.
    if (!dir) return false;
    bool found = false;
    while (struct dirent *e = readdir(dir)) {
        int num = -1;
        char tail = 0;
        // The %c catches names that go on after the number: md127 converts one item and is
        // checked, md127p1 converts two and is skipped, and md2 is skipped by the range test.
        if (sscanf(e->d_name, "md%d%c", &num, &tail) != 1 || num <= 100) continue;
        const std::string member = std::string("/sys/block/") + e->d_name + "/md/dev-" + name;
        struct stat st;
        if (vemo::spaces::SysfsStat(member.c_str(), &st) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// For versions 3 to 5 this is the field order ReadSpaceInfo expects. Nothing on disk marks where a
// field begins, so a change here must be made there too.
bool WriteSpaceInfo(int fd, const VEMO_BLOCK *b)
{
    if (space_int_write(fd, b->spaceType, VEMO_HERE) != 0 ||
        space_text_field_write(fd, b->szSpacePath, sizeof b->szSpacePath, VEMO_HERE) != 0)
        return false;
    if (b->version == 3) return space_int_write(fd, b->crossFlag, VEMO_HERE) == 0;
    if (space_text_field_write(fd, b->szReuseSpaceId, sizeof b->szReuseSpaceId, VEMO_HERE) != 0 ||
        space_text_field_write(fd, b->szDescription, sizeof b->szDescription, VEMO_HERE) != 0 ||
        space_int_write(fd, b->crossFlag, VEMO_HERE) != 0)
        return false;
    if (b->version != 5) return true;
    return space_int_write(fd, b->ssdCacheMode, VEMO_HERE) == 0 &&
           space_text_field_write(fd, b->szSsdCacheUUID, sizeof b->szSsdCacheUUID, VEMO_HERE) == 0;
}

// Needs a non-null pRaidUUIDs, which space_disk_block_set checks before a disk is opened. The
// count goes ahead of the UUIDs because ReadRaids learns from it how many fixed-width entries
// follow.
bool WriteLvmInfo(int fd, const VEMO_BLOCK *b)
{
    if (space_int_write(fd, b->lvmFlag, VEMO_HERE) != 0 ||
        space_text_field_write(fd, b->szVGPath, sizeof b->szVGPath, VEMO_HERE) != 0 ||
        space_text_field_write(fd, b->szVGUUID, sizeof b->szVGUUID, VEMO_HERE) != 0 ||
        space_int_write(fd, b->pvCount, VEMO_HERE) != 0)
        return false;
    const int count = b->pRaidUUIDs->nItem;
    if (space_int_write(fd, count, VEMO_HERE) != 0) return false;
    for (int i = 0; i < count; ++i) {
        if (space_text_field_write(fd, VLIBCSzListGet(b->pRaidUUIDs, i), VEMO_BLOCK_UUID_SIZE, VEMO_HERE) != 0)
            return false;
    }
    return true;
}

// 0, or -1 (logged).
int WriteDisk(const char *entry, const VEMO_BLOCK *b)
{
    char disk[64];
    if (!vemo::spaces::BlockDiskPath(entry, disk, sizeof disk)) {
        VEMO_LOG("bad paramters: disk path: %s", entry);
        return -1;
    }
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(disk, O_WRONLY));
    if (!fd.valid()) {
        VEMO_LOG("Failed to open path: %s, errno=%m", disk);
        return -1;
    }
    // The same offset space_disk_block_get reads from. Each write below continues where the one
    // before it ended.
    if (lseek(fd.get(), VEMO_BLOCK_OFFSET, SEEK_SET) != VEMO_BLOCK_OFFSET) {
        VEMO_LOG("lseek failed: %s,  msg:%m", disk);
        return -1;
    }
    // Magic and version come first because the reader decides from them whether, and in which
    // layout, to read on.
    bool ok = space_text_field_write(fd.get(), b->szMagic, sizeof b->szMagic, VEMO_HERE) == 0 &&
              space_int_write(fd.get(), b->version, VEMO_HERE) == 0;
    if (!ok || !WriteSpaceInfo(fd.get(), b)) {
        VEMO_LOG("failed to write space info into disk vemoblock");
        ok = false;
    } else if (!WriteLvmInfo(fd.get(), b)) {
        VEMO_LOG("failed to write LVM info into disk vemoblock");
        ok = false;
    }
    if (!ok) {
        VEMO_LOG("failed to write vemoblock into %s", disk);
        return -1;
    }
    return 0;
}

}  // namespace

// Stops at the first disk that fails: with disks A, B and C and an error on B, A already holds the
// new block and C is not touched. Empty entries and members of high-numbered arrays are passed
// over without changing the result, and an empty list returns 0.
extern "C" int space_disk_block_set(const SzList *pDisks, const VEMO_BLOCK *pBlock)
try {
    if (!pDisks || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (!pBlock->pRaidUUIDs) {
        VEMO_LOG("bad paramters");
        return -1;
    }
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *entry = VLIBCSzListGet(pDisks, i);
        if (!entry || !*entry) {
            VEMO_LOG("BAD PARAMETERS");
            continue;
        }
        // Tested with the entry as given, before WriteDisk derives the whole disk from it, since
        // sysfs lists the member device under its own name.
        if (InHighArray(entry)) continue;
        if (WriteDisk(entry, pBlock) != 0) return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

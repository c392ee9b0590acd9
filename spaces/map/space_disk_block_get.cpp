// space_disk_block_get: reads the space super block of one disk.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_space_block_io.h"
#include "vemo_space_field.h"

namespace {

using vemo::spaces::space_int_read;
using vemo::spaces::space_int_string_read;

// A text field of the block, always NUL-terminated in memory.
bool Text(int fd, char *field, int width)
{
    // The full width is read even when the text is shorter, because the next field starts right
    // after it.
    if (space_int_string_read(fd, field, width, VEMO_HERE) != 0) return false;
    // This overwrites the last byte, so a field of n bytes yields at most n - 1 characters even if
    // the disk holds no terminator.
    field[width - 1] = '\0';
    return true;
}

bool Int(int fd, int version, int32_t *value) { return space_int_read(fd, version, value, VEMO_HERE) == 0; }

// The fields in front of the LVM group, by version.
bool ReadSpaceInfo(int fd, VEMO_BLOCK *b)
{
    // Fields carry no tags or lengths, so the reads must follow the disk order and leave out what
    // a version lacks. Versions up to 2 end after the path, version 3 adds the cross flag, version
    // 4 puts the reuse id and description before that flag, and later ones add the two SSD cache
    // fields.
    const int v = b->version;
    if (!Int(fd, v, &b->spaceType) || !Text(fd, b->szSpacePath, sizeof b->szSpacePath)) return false;
    if (v <= 2) return true;
    if (v == 3) return Int(fd, v, &b->crossFlag);
    if (!Text(fd, b->szReuseSpaceId, sizeof b->szReuseSpaceId) ||
        !Text(fd, b->szDescription, sizeof b->szDescription) || !Int(fd, v, &b->crossFlag))
        return false;
    if (v == 4) return true;
    return Int(fd, v, &b->ssdCacheMode) && Text(fd, b->szSsdCacheUUID, sizeof b->szSsdCacheUUID);
}

bool ReadLvmInfo(int fd, VEMO_BLOCK *b)
{
    const int v = b->version;
    return Int(fd, v, &b->lvmFlag) && Text(fd, b->szVGPath, sizeof b->szVGPath) &&
           Text(fd, b->szVGUUID, sizeof b->szVGUUID) && Int(fd, v, &b->pvCount);
}

// The RAID count and its UUIDs (versions 2 to 5). A count outside 0 to 128
// is a bad block: nothing is read from it.
bool ReadRaids(int fd, VEMO_BLOCK *b)
{
    int32_t count = 0;
    if (!Int(fd, b->version, &count)) return false;
    if (count < 0 || count > VEMO_BLOCK_MAX_RAIDS) {
        VEMO_LOG("bad RAID count %d in vemoblock", count);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // One byte longer than the field and zeroed, so a UUID that fills the whole width is still
        // terminated.
        char uuid[VEMO_BLOCK_UUID_SIZE + 1] = {0};
        if (space_int_string_read(fd, uuid, VEMO_BLOCK_UUID_SIZE, VEMO_HERE) != 0) return false;
        if (VLIBCSzListPush(&b->pRaidUUIDs, uuid) < 0) return false;
    }
    return true;
}

}  // namespace

// Returns 1 when a block was read, 0 when the disk carries none (another magic, or version 0) and
// -1 on failure. On entry pBlock->pRaidUUIDs must be NULL or a live list, because BlockReset
// reuses it. After a failure the block may be partly filled.
extern "C" int space_disk_block_get(const char *szDiskPath, VEMO_BLOCK *pBlock)
try {
    if (!szDiskPath || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    char disk[64];
    if (!vemo::spaces::BlockDiskPath(szDiskPath, disk, sizeof disk)) {
        VEMO_LOG("bad paramters: disk path: %s", szDiskPath);
        return -1;
    }
    if (!vemo::spaces::BlockReset(pBlock)) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(disk, O_RDONLY));
    if (!fd.valid()) {
        VEMO_LOG("Failed to open path: %s, errno=%m", disk);
        return -1;
    }
    if (lseek(fd.get(), VEMO_BLOCK_OFFSET, SEEK_SET) != VEMO_BLOCK_OFFSET) {
        VEMO_LOG("lseek failed: %s,  msg:%m", disk);
        return -1;
    }
    if (space_int_string_read(fd.get(), pBlock->szMagic, sizeof pBlock->szMagic, VEMO_HERE) != 0) {
        VEMO_LOG("failed to read vemoblock into %s", disk);
        return -1;
    }
    pBlock->szMagic[sizeof pBlock->szMagic - 1] = '\0';
    if (strcmp(pBlock->szMagic, VEMO_BLOCK_MAGIC) != 0) return 0;
    int32_t version = 0;
    // The version is not known yet, so 0 is passed, which lets space_int_read choose the byte
    // order from the first byte.
    if (space_int_read(fd.get(), 0, &version, VEMO_HERE) != 0) return -1;
    pBlock->version = version;
    if (version == 0) return 0;
    if (version < 0 || version > VEMO_BLOCK_MAX_VERSION) {
        VEMO_LOG("bad vemoblock version %d of %s", version, disk);
        return -1;
    }
    // The groups lie one after another, so a failure in one ends the reading. Version 1 blocks
    // have no RAID group.
    bool ok = true;
    if (!ReadSpaceInfo(fd.get(), pBlock)) {
        VEMO_LOG("failed to read space info from disk vemoblock");
        ok = false;
    } else if (!ReadLvmInfo(fd.get(), pBlock)) {
        VEMO_LOG("failed to read LVM info into disk vemoblock");
        ok = false;
    } else if (version >= 2 && !ReadRaids(fd.get(), pBlock)) {
        VEMO_LOG("failed to read RAID Count from disk vemoblock");
        ok = false;
    }
    if (!ok) {
        VEMO_LOG("failed to read vemoblock from %s", disk);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)

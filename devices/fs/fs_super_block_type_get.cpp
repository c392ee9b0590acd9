// The file-system type from a device's super block.
#include "vemo_fs_info.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"

namespace {

uint16_t Le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened first, because p[3] << 24 could overflow a signed int.
uint32_t Le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// HFS+ stores big-endian: the bytes 48 2B, read by Le16, give 0x2B48.
constexpr uint16_t kHfsPlusSig = 0x2B48;  // "H+"
constexpr uint16_t kHfsxSig = 0x5848;     // "HX"
constexpr uint16_t kExtMagic = 0xEF53;
constexpr uint32_t kExtIncompatExtents = 0x40;

}  // namespace

// Reads 256 bytes at byte 1024, where both HFS+ and ext keep their main header, and tests the HFS+
// signature before the ext magic. Other contents give -1 with VLIBERR_NOT_SUPPORTED.
extern "C" int fs_super_block_type_get(const char *szDevPath)
{
    if (!VEMO_ARG_OK(((void *)0) != szDevPath, 0)) {
        return -1;
    }
    vemo::UniqueFd fd = vemo::EntryOpen(szDevPath, O_RDONLY);
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (lseek(fd.get(), 1024, SEEK_SET) != 1024) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    unsigned char sb[256];
    if (vemo::ReadFull(fd.get(), sb, sizeof(sb)) != static_cast<ssize_t>(sizeof(sb))) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    uint16_t sig = Le16(sb);
    if (sig == kHfsPlusSig || sig == kHfsxSig) return FS_TYPE_HFSPLUS;
    // The extents feature flag marks ext4; an ext file system without it, ext2 included, is
    // reported as ext3.
    if (Le16(sb + 56) == kExtMagic) return (Le32(sb + 96) & kExtIncompatExtents) ? FS_TYPE_EXT4 : FS_TYPE_EXT3;
    VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
    return -1;
}

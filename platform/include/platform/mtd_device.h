// MTD flash devices: the standard requests of the Linux MTD character
// devices, the storage kernel's vendor requests and the bit-clearing write.
//
// On a character device every call goes to the kernel with the request
// numbers and argument layouts of the box (32-bit x86): the records below use
// fixed-width fields only, so this build passes the same bytes.
//
// On a regular file the layer emulates one partition of a NOR flash, for a
// simulated box and for tests (the updater runs on it unchanged). The flash
// is described by the text file "mtd-flash.conf" in the directory of the
// partition files (/dev/mtd0 ... /dev/mtd5 on a simulated box):
//
//     # comment lines start with '#'
//     erasesize 65536          erase block in bytes
//     flashsize 1048576        the whole flash in bytes
//     units 0                  units of the last format request (0: none yet)
//     part mtd0 0x0 0x20000 0x0 1 0 0
//     ...
//
// with one "part" line per partition file: its file name, start and size in
// bytes (erase-block aligned, partitions never overlap), the data length that
// the layout request reports, the lock flag (1 locked), and two fault
// counters: the next N erases, and the next N writes (bit-clearing writes and
// FIS entry rewrites), of that partition fail with EIO. Numbers may be
// decimal or 0x-prefixed hexadecimal. A partition file holds exactly the
// partition's bytes; a shorter file reads as erased (0xFF) beyond its end.
//
// Behaviour of the emulation:
//  - MEMGETINFO: a NOR flash of the partition's size and the flash's erase
//    size.
//  - MEMERASE: fills the range with 0xFF; refused (EROFS) while the
//    partition is locked.
//  - MEMLOCK / MEMUNLOCK: set or clear the partition's lock flag.
//  - MtdWrite: can only clear bits (new byte = old byte AND data), so a write
//    without its erase shows up when the partition is read back; refused
//    (EROFS) while locked; ENOSPC at the partition's end.
//  - 'M' 22: moves and resizes the partition over the flash. The flash's
//    bytes live in "mtd-flash.img" beside the description (made on first
//    use): the partition afterwards holds what the flash holds at its new
//    place, as on a box, where the blocks given up by a neighbour keep that
//    neighbour's old bytes.
//  - 'M' 23: rewrites flash_base, size and data_length of the named record
//    of the FIS directory held in the opened partition file (256-byte
//    records, fields little-endian, ended by a record starting with 0xFF).
//  - 'M' 24: formats the flash into N units of the erase size: every
//    partition becomes empty (size 0) and the flash erased.
//  - 'M' 25: lays out the eight partitions mtd0 ... mtd7 one after the other
//    with the given unit counts (data lengths 0).
//  - 'M' 26: reports size and data length of mtd0 ... mtd7.
//
// A kernel without the storage kernel's MTD driver (Debian's, with the
// flash as block2mtd over a disk: a virtual box) has neither request 'M' 22
// nor 'M' 23, and its device over a block device has no locks. There the
// file kMtdMasterFile (absent on a box) names the master device of the
// flash, and on character devices:
//  - 'M' 22 deletes the partition and adds it again at its new place with
//    the kernel's own requests (BLKPG on the master; the partition keeps its
//    name and number, and the descriptor stays open under its number);
//  - 'M' 23 rewrites the named record of the FIS directory read from the
//    opened partition, and writes the device back at once;
//  - MEMLOCK and MEMUNLOCK succeed where the device has no locks.
#ifndef VEMO_PLATFORM_MTD_DEVICE_H
#define VEMO_PLATFORM_MTD_DEVICE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vemo::platform {

// MEMGETINFO: the kernel's mtd_info_user (32 bytes).
struct MtdInfo {
    uint8_t type;
    uint8_t reserved[3];
    uint32_t flags;
    uint32_t size;       // bytes
    uint32_t erasesize;  // bytes
    uint32_t writesize;
    uint32_t oobsize;
    uint32_t padding[2];
};
static_assert(sizeof(MtdInfo) == 32, "MEMGETINFO record");

// MEMERASE, MEMLOCK, MEMUNLOCK: the kernel's erase_info_user (8 bytes).
struct MtdRange {
    uint32_t start;
    uint32_t length;
};
static_assert(sizeof(MtdRange) == 8, "erase range record");

// 'M' 22: the new start and size of the partition (8 bytes).
struct MtdGeometry {
    uint32_t start;
    uint32_t size;
};
static_assert(sizeof(MtdGeometry) == 8, "partition geometry record");

// 'M' 23: one FIS directory entry (28 bytes, native byte order).
struct MtdFisEntry {
    char name[16];
    uint32_t flash_base;
    uint32_t size;
    uint32_t data_length;
};
static_assert(sizeof(MtdFisEntry) == 28, "FIS entry record");

// Vendor request numbers of the storage kernel.
constexpr unsigned long kMtdSetPartition = 0x40084D16UL;  // 'M' 22, MtdGeometry
constexpr unsigned long kMtdSetFisEntry = 0x401C4D17UL;   // 'M' 23, MtdFisEntry
constexpr unsigned long kMtdFormat = 0x40044D18UL;        // 'M' 24, unit count as the argument
constexpr unsigned long kMtdPartition = 0x40044D19UL;     // 'M' 25, eight uint32 unit counts
constexpr unsigned long kMtdReadLayout = 0x80044D1AUL;    // 'M' 26, sixteen uint32 words

// The master device of a kernel without the requests 'M' 22 and 'M' 23.
inline constexpr const char *kMtdMasterFile = "/run/vemo_platform/mtd_master";

// The eight-partition layout.
constexpr int kMtdLayoutPartitions = 8;

// Each returns 0, or -1 with errno set (ENOTTY: neither an MTD device nor
// an emulated partition).
int MtdGetInfo(int fd, MtdInfo *info);
int MtdErase(int fd, const MtdRange &range);
int MtdLock(int fd, const MtdRange &range);
int MtdUnlock(int fd, const MtdRange &range);
int MtdSetPartition(int fd, const MtdGeometry &geometry);
int MtdSetFisEntry(int fd, const MtdFisEntry &entry);
int MtdFormat(int fd, uint32_t units);
int MtdPartition(int fd, const uint32_t counts[kMtdLayoutPartitions]);
int MtdReadLayout(int fd, uint32_t words[2 * kMtdLayoutPartitions]);

// Writes at the descriptor's offset like write(2); on an emulated partition
// the bits can only be cleared. The bytes written, or -1 with errno set.
ssize_t MtdWrite(int fd, const void *buf, size_t len);

// The emulation's description, for the set-up of simulated boxes and tests.
struct MtdEmuPartition {
    std::string name;  // the partition file's name ("mtd1")
    uint32_t start = 0;
    uint32_t size = 0;
    uint32_t datalen = 0;
    bool locked = false;
    uint32_t erase_faults = 0;
    uint32_t write_faults = 0;
};

struct MtdEmuFlash {
    uint32_t erasesize = 0;
    uint32_t flashsize = 0;
    uint32_t units = 0;
    std::vector<MtdEmuPartition> parts;
};

// "<dir>/mtd-flash.conf" and "<dir>/mtd-flash.img".
std::string MtdEmuDescriptionPath(const std::string &dir);
std::string MtdEmuImagePath(const std::string &dir);

// Reads the description of `dir`. False with errno set (ENOENT: none;
// EINVAL: a line that cannot be read).
bool MtdEmuLoad(const std::string &dir, MtdEmuFlash *flash);

// Replaces the description of `dir` (temporary file and rename). False with
// errno set.
bool MtdEmuSave(const std::string &dir, const MtdEmuFlash &flash);

}  // namespace vemo::platform

#endif

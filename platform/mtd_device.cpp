// MTD flash devices: kernel requests on character devices, the NOR flash
// emulation on regular files (see mtd_device.h).
#include "platform/byte_range.h"
#include "platform/mtd_device.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <mtd/mtd-user.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/blkpg.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"

// An ioctl number carries the size of its record: 0x80204D01 holds 0x20, that is 32 bytes. Headers
// whose structures have another size therefore stop the build here.
static_assert(MEMGETINFO == 0x80204D01UL, "MEMGETINFO of the box");
static_assert(MEMERASE == 0x40084D02UL, "MEMERASE of the box");
static_assert(MEMLOCK == 0x40084D05UL, "MEMLOCK of the box");
static_assert(MEMUNLOCK == 0x40084D06UL, "MEMUNLOCK of the box");
// The records go to the kernel's ioctls as they are, so their sizes have to agree with the
// kernel's structures; the order of the fields is not checked here.
static_assert(sizeof(struct mtd_info_user) == sizeof(vemo::platform::MtdInfo), "MEMGETINFO record");
static_assert(sizeof(struct erase_info_user) == sizeof(vemo::platform::MtdRange), "erase record");

namespace vemo::platform {
namespace {

constexpr char kDescriptionName[] = "mtd-flash.conf";
constexpr char kImageName[] = "mtd-flash.img";
constexpr size_t kFisRecordSize = 256;
// An erased NOR byte has all its bits set; programming can only clear them.
constexpr uint8_t kErased = 0xFF;
// The kernel's major number of the MTD character devices.
constexpr unsigned kMtdCharMajor = 90;

// Other comes with errno already set by Classify, so callers just return -1.
enum class Kind { Device, Emulated, Other };

// One emulated partition as found for a descriptor.
struct Emu {
    std::string dir;
    std::string path;
    // A copy of the description, loaded anew for the request; a change to it lasts only once
    // MtdEmuSave has written it back.
    MtdEmuFlash flash;
    size_t index = 0;
    MtdEmuPartition &part() { return flash.parts[index]; }
};

// A character device goes to the kernel; a regular file named in the
// description of its directory is emulated; anything else is no MTD device.
Kind Classify(int fd, Emu *emu)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return Kind::Other;
    // Returns before emu is filled, so the device branches of the callers may use nothing but the
    // descriptor.
    if (S_ISCHR(st.st_mode)) return Kind::Device;
    if (!S_ISREG(st.st_mode)) {
        errno = ENOTTY;
        return Kind::Other;
    }
    // The emulation knows a partition by its file name, which the descriptor's link in /proc
    // gives: "/data/flash/mtd3" becomes the directory "/data/flash" and the name "mtd3".
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        errno = ENOTTY;
        return Kind::Other;
    }
    target[n] = '\0';
    emu->path = target;
    size_t slash = emu->path.rfind('/');
    if (slash == std::string::npos) {
        errno = ENOTTY;
        return Kind::Other;
    }
    // For a file right below the root the part before the slash is empty, so "/" is put in its
    // place.
    emu->dir = slash == 0 ? "/" : emu->path.substr(0, slash);
    std::string name = emu->path.substr(slash + 1);
    if (!MtdEmuLoad(emu->dir, &emu->flash)) {
        // Without a description the file is an ordinary one and gets the answer of a non-device.
        // Other errors, such as EINVAL for a malformed description, reach the caller unchanged.
        if (errno == ENOENT) errno = ENOTTY;
        return Kind::Other;
    }
    for (size_t i = 0; i < emu->flash.parts.size(); i++) {
        if (emu->flash.parts[i].name == name) {
            emu->index = i;
            return Kind::Emulated;
        }
    }
    errno = ENOTTY;
    return Kind::Other;
}

// A short read counts as success: 256 bytes asked of a 100-byte file give its 100 bytes and 156 of
// 0xFF. Only a read error returns false.
bool ReadAt(int fd, uint64_t off, uint8_t *buf, size_t len)
{
    ssize_t n = PreadFull(fd, buf, len, static_cast<off_t>(off));
    if (n < 0) return false;
    size_t done = static_cast<size_t>(n);
    // Beyond the end of the file the flash reads as erased.
    memset(buf + done, kErased, len - done);
    return true;
}

bool WriteAt(int fd, uint64_t off, const uint8_t *buf, size_t len)
{
    return PwriteFull(fd, buf, len, static_cast<off_t>(off));
}

// The mode 0644 matters only when `extra` holds O_CREAT.
UniqueFd OpenRw(const std::string &path, int extra = 0)
{
    return UniqueFd(open(path.c_str(), O_RDWR | O_CLOEXEC | extra, 0644));
}

// Gives a partition file exactly `size` bytes of `content`.
bool ReplaceContent(const std::string &path, const std::vector<uint8_t> &content)
{
    UniqueFd fd = OpenRw(path, O_CREAT);
    if (!fd.valid()) return false;
    // Cuts off what a longer old file held beyond the new content; an empty content leaves an
    // empty file.
    if (ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) return false;
    return WriteAt(fd.get(), 0, content.data(), content.size());
}

bool ReadPartition(const std::string &dir, const MtdEmuPartition &p, std::vector<uint8_t> *out)
{
    // Starts out fully erased, so a partition whose file does not exist yet reads as 0xFF
    // throughout and is no error.
    out->assign(p.size, kErased);
    if (p.size == 0) return true;
    UniqueFd fd(open((dir + "/" + p.name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT;
    return ReadAt(fd.get(), 0, out->data(), out->size());
}

using vemo::platform::RangesOverlap;

// The flash's bytes: the image keeps what lies outside every partition;
// the partition files are the truth for their own ranges.
bool SyncImage(const std::string &dir, const MtdEmuFlash &flash, UniqueFd *image)
{
    // Has to run before any start or size in `flash` changes, because it copies the partition
    // files to the places the description gives now.
    std::string path = MtdEmuImagePath(dir);
    *image = OpenRw(path, O_CREAT);
    if (!image->valid()) return false;
    struct stat st;
    if (fstat(image->get(), &st) != 0) return false;
    // A new image has size 0 and so lands here too. The whole image is filled with 0xFF, and what
    // an image of another size held outside the partitions is dropped.
    if (static_cast<uint64_t>(st.st_size) != flash.flashsize) {
        std::vector<uint8_t> erased(flash.flashsize, kErased);
        if (ftruncate(image->get(), 0) != 0 || !WriteAt(image->get(), 0, erased.data(), erased.size())) return false;
    }
    for (const MtdEmuPartition &p : flash.parts) {
        if (p.size == 0) continue;
        // The sum is taken in 64 bits: 0xFFFF0000 + 0x20000 would wrap to 0x10000 in 32 bits and
        // pass.
        if (static_cast<uint64_t>(p.start) + p.size > flash.flashsize) {
            errno = EINVAL;
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!ReadPartition(dir, p, &bytes) || !WriteAt(image->get(), p.start, bytes.data(), bytes.size())) return false;
    }
    return true;
}

// The way back from SyncImage: cuts the partition's file anew from the image at the start and size
// now in `p`. The image must have been brought up to date first.
bool RebuildPartition(const std::string &dir, int image, const MtdEmuPartition &p)
{
    std::vector<uint8_t> bytes(p.size, kErased);
    if (p.size && !ReadAt(image, p.start, bytes.data(), bytes.size())) return false;
    return ReplaceContent(dir + "/" + p.name, bytes);
}

// A range of the partition: inside it and, for erases, whole erase blocks.
bool ValidRange(const Emu &emu, const MtdRange &r, bool blocks)
{
    const MtdEmuPartition &p = emu.flash.parts[emu.index];
    // A range of length 0 passes here, which is enough for locks; erases need at least one block.
    if (static_cast<uint64_t>(r.start) + r.length > p.size) return false;
    if (!blocks) return true;
    uint32_t es = emu.flash.erasesize;
    // With blocks of 0x10000, start 0x10000 and length 0x20000 pass, while start 0x8000 fails. The
    // test of `es` comes before the remainders because dividing by zero is undefined.
    return r.length > 0 && es > 0 && r.start % es == 0 && r.length % es == 0;
}

// Spends one fault of the counter; true when this operation is to fail.
bool TakeFault(Emu &emu, uint32_t MtdEmuPartition::*counter)
{
    // The member pointer picks the erase or the write counter. A count of 2 makes the next two
    // such operations fail with EIO and lets the third through.
    uint32_t &left = emu.part().*counter;
    if (left == 0) return false;
    left--;
    // The lowered count has to reach the disk, since the next request loads the description again.
    // If saving fails, the operation fails as well, with the errno of the save.
    if (!MtdEmuSave(emu.dir, emu.flash)) return true;
    errno = EIO;
    return true;
}

int Fail(int e)
{
    errno = e;
    return -1;
}

int EmuGetInfo(Emu &emu, MtdInfo *info)
{
    memset(info, 0, sizeof *info);
    info->type = MTD_NORFLASH;
    info->flags = MTD_CAP_NORFLASH;
    info->size = emu.part().size;
    info->erasesize = emu.flash.erasesize;
    // NOR flash is programmed byte by byte, hence a write unit of 1. The fields not named here
    // stay zero from the memset.
    info->writesize = 1;
    return 0;
}

int EmuErase(Emu &emu, const MtdRange &r)
{
    // Range and lock are checked before the fault counter, so a refused erase does not use up a
    // fault.
    if (!ValidRange(emu, r, true)) return Fail(EINVAL);
    if (emu.part().locked) return Fail(EROFS);
    if (TakeFault(emu, &MtdEmuPartition::erase_faults)) return -1;
    // Opened by its path, so neither the access mode nor the position of the caller's descriptor
    // plays a part.
    UniqueFd fd = OpenRw(emu.path);
    if (!fd.valid()) return -1;
    std::vector<uint8_t> erased(r.length, kErased);
    return WriteAt(fd.get(), r.start, erased.data(), erased.size()) ? 0 : -1;
}

int EmuLock(Emu &emu, const MtdRange &r, bool lock)
{
    if (!ValidRange(emu, r, false)) return Fail(EINVAL);
    // One flag stands for the whole partition: the range is checked but not stored, so locking a
    // single block locks all of it, and unlocking works the same way.
    emu.part().locked = lock;
    return MtdEmuSave(emu.dir, emu.flash) ? 0 : -1;
}

int EmuSetPartition(Emu &emu, const MtdGeometry &g)
{
    uint32_t es = emu.flash.erasesize;
    // The new place must consist of whole erase blocks inside the flash; an empty partition is
    // refused.
    if (es == 0 || g.size == 0 || g.start % es || g.size % es ||
        static_cast<uint64_t>(g.start) + g.size > emu.flash.flashsize)
        return Fail(EINVAL);
    for (size_t i = 0; i < emu.flash.parts.size(); i++) {
        const MtdEmuPartition &q = emu.flash.parts[i];
        // The partition's own old range is left out of the test, so it may grow, shrink or shift
        // over itself.
        if (i != emu.index && RangesOverlap(g.start, g.size, q.start, q.size)) return Fail(EBUSY);
    }
    UniqueFd image;
    // The order matters: the image first takes in the files at their old places, then the place
    // changes, then the file is cut from the image. Moved from 0x20000 to 0x10000, the file
    // afterwards begins with the image's bytes at 0x10000.
    if (!SyncImage(emu.dir, emu.flash, &image)) return -1;
    emu.part().start = g.start;
    emu.part().size = g.size;
    if (!RebuildPartition(emu.dir, image.get(), emu.part())) return -1;
    return MtdEmuSave(emu.dir, emu.flash) ? 0 : -1;
}

void PutLe32(uint8_t *p, uint32_t v)
{
    // Stored byte by byte, so the result does not depend on the host's byte order: 0x12345678
    // becomes 78 56 34 12.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Rewrites the named record of the FIS directory held in the first `size`
// bytes of `fd`.
int RewriteFisRecord(int fd, uint32_t size, const MtdFisEntry &e)
{
    // One byte longer than the field, so the name is terminated even when it fills the field
    // completely.
    char name[sizeof e.name + 1] = {};
    memcpy(name, e.name, sizeof e.name);
    // Walks whole records only: a size of 0x1000 gives 16 of them, and an incomplete one at the
    // end is left out. The 64-bit offset cannot wrap near the top of a 32-bit size.
    for (uint64_t off = 0; off + kFisRecordSize <= size; off += kFisRecordSize) {
        uint8_t rec[kFisRecordSize];
        if (!ReadAt(fd, off, rec, sizeof rec)) return -1;
        // A record that begins with an erased byte ends the directory, and the search then gives
        // ENOENT.
        if (rec[0] == kErased) break;
        // A stored name may fill its 16 bytes without a terminator, so the comparison stops there.
        if (strncmp(reinterpret_cast<const char *>(rec), name, 16) != 0) continue;
        // Only these three fields change; the name and the bytes between and after them go back as
        // they were read.
        PutLe32(rec + 16, e.flash_base);
        PutLe32(rec + 24, e.size);
        PutLe32(rec + 32, e.data_length);
        return WriteAt(fd, off, rec, sizeof rec) ? 0 : -1;
    }
    return Fail(ENOENT);
}

int EmuSetFisEntry(Emu &emu, const MtdFisEntry &e)
{
    // The fault is spent before the search, so a request for a name the directory lacks uses one
    // up too.
    if (TakeFault(emu, &MtdEmuPartition::write_faults)) return -1;
    UniqueFd fd = OpenRw(emu.path);
    if (!fd.valid()) return -1;
    return RewriteFisRecord(fd.get(), emu.part().size, e);
}

// ---- A kernel without the storage kernel's MTD requests (kMtdMasterFile).

// The master device the file names, or "" when there is no such file.
std::string KernelMaster()
{
    // The answer is also a switch: a path that is not empty makes partition and directory changes
    // use the stock kernel's means, and lets KernelLock accept a device without locks. A symbolic
    // link under the name counts as no file.
    UniqueFd fd(open(kMtdMasterFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return "";
    char buf[PATH_MAX] = {};
    ssize_t n = ReadFull(fd.get(), buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path;
}

// The kernel's number of the MTD character device `fd` is open on.
bool KernelIndex(int fd, int *index)
{
    // Minor numbers come in pairs, the even one for the read-write node and the odd one for the
    // read-only node, so minors 6 and 7 both give index 3.
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != kMtdCharMajor) {
        errno = ENOTTY;
        return false;
    }
    *index = static_cast<int>(minor(st.st_rdev) / 2);
    return true;
}

// One line of /sys/class/mtd/mtd<index>/<name>.
bool KernelAttr(int index, const char *name, std::string *value)
{
    std::string path = "/sys/class/mtd/mtd" + std::to_string(index) + "/" + name;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    // Room for 127 bytes and a terminator; a longer value is cut.
    char buf[128] = {};
    ssize_t n = ReadFull(fd.get(), buf, sizeof buf - 1);
    if (n < 0) return false;
    *value = std::string(buf, static_cast<size_t>(n));
    while (!value->empty() && value->back() == '\n') value->pop_back();
    return true;
}

bool KernelNumber(int index, const char *name, unsigned long long *value)
{
    std::string text;
    if (!KernelAttr(index, name, &text) || text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    *value = strtoull(text.c_str(), &end, 0);
    // The whole text must be a number, which works because KernelAttr has taken off the newline.
    // "131072" and "0x20000" give the same value, while "12k" is refused.
    return errno == 0 && end && *end == '\0';
}

int Blkpg(int master, int op, int pno, const std::string &name, uint64_t start, uint64_t length)
{
    struct blkpg_partition p = {};
    p.start = static_cast<long long>(start);
    p.length = static_cast<long long>(length);
    p.pno = pno;
    // A name too long for the field is cut and still terminated.
    snprintf(p.devname, sizeof p.devname, "%s", name.c_str());
    struct blkpg_ioctl_arg a = {};
    a.op = op;
    a.datalen = sizeof p;
    a.data = &p;
    return ioctl(master, BLKPG, &a);
}

// Opens `path` again under the number `fd` with the flags it had.
bool Reopen(int fd, const std::string &path, int flags, int fdflags)
{
    // With `fd` just closed, open often returns that very number. If a lower one was free, dup2
    // below moves the new descriptor to where the caller expects it.
    int again = open(path.c_str(), flags | O_CLOEXEC);
    if (again < 0) return false;
    if (again != fd) {
        if (dup2(again, fd) < 0) {
            close(again);
            return false;
        }
        close(again);
    }
    // The open set close-on-exec and dup2 clears it, so the caller's own flags are put back in
    // either case.
    return fcntl(fd, F_SETFD, fdflags) == 0;
}

// Writes back what the kernel's driver holds of the device: an MTD device
// over a block device (block2mtd) writes its cache out when a writer
// closes it.
void KernelFlush(int fd)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // Opening the link creates an open file of its own, whose close at the end of the function
    // counts as a writer's close. A dup of `fd` would share the caller's open file and trigger
    // nothing. A failed open is ignored.
    UniqueFd again(open(link, O_RDWR | O_CLOEXEC));
}

// 'M' 22 with the kernel's own partition requests: the partition is
// deleted and added again at its new place under its name (the kernel
// gives it the number it had, the lowest free one). The kernel deletes no
// partition that is open, so the descriptor is closed for the moment and
// opened again under its number.
int KernelSetPartition(int fd, const std::string &masterPath, const MtdGeometry &g)
{
    int index = -1;
    if (!KernelIndex(fd, &index)) return -1;
    // Read before anything is deleted, since the old place and name are needed to put the
    // partition back if adding it fails.
    unsigned long long start = 0, size = 0;
    std::string name;
    if (!KernelNumber(index, "offset", &start) || !KernelNumber(index, "size", &size) ||
        !KernelAttr(index, "name", &name))
        return Fail(ENODEV);
    // Nothing moves, so the partition is not deleted and the descriptor stays open.
    if (start == g.start && size == g.size) return 0;
    UniqueFd master(open(masterPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!master.valid()) return -1;
    // The path has to be looked up while the descriptor is still open; Reopen needs it later.
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = '\0';
    int flags = fcntl(fd, F_GETFL);
    int fdflags = fcntl(fd, F_GETFD);
    if (flags < 0 || fdflags < 0) return -1;
    // Of the status flags only the access mode, O_NONBLOCK and O_SYNC are carried over to the new
    // open.
    flags &= O_ACCMODE | O_NONBLOCK | O_SYNC;
    // From here to Reopen no step may return, or the caller would be left with a closed
    // descriptor.
    close(fd);
    int rc = 0, e = 0;
    if (Blkpg(master.get(), BLKPG_DEL_PARTITION, index, name, 0, 0) != 0) {
        rc = -1;
        e = errno;
    } else if (Blkpg(master.get(), BLKPG_ADD_PARTITION, index, name, g.start, g.size) != 0) {
        rc = -1;
        e = errno;
        // Tries to restore the old partition, so that the path can be opened again. Its own result
        // is not looked at: the caller gets the error of the first attempt.
        Blkpg(master.get(), BLKPG_ADD_PARTITION, index, name, start, size);
    }
    if (!Reopen(fd, target, flags, fdflags)) return -1;
    // Reopening may have changed errno, so the error of the partition request is set again.
    errno = e;
    return rc;
}

// 'M' 23 on the FIS directory partition itself, written back at once.
int KernelSetFisEntry(int fd, const MtdFisEntry &e)
{
    MtdInfo info;
    // The device's size bounds the search through the directory.
    if (ioctl(fd, MEMGETINFO, &info) < 0) return -1;
    int rc = RewriteFisRecord(fd, info.size, e);
    // Flushed only after a successful rewrite; on failure errno stays that of the rewrite.
    if (rc == 0) KernelFlush(fd);
    return rc;
}

// MEMLOCK, MEMUNLOCK: a device without locks (one over a block device)
// has none to set where the kernel lacks the storage kernel's driver.
int KernelLock(int fd, unsigned long request, MtdRange *r)
{
    if (ioctl(fd, request, r) == 0) return 0;
    // KernelMaster opens and reads a file and can change errno, so the ioctl's error is kept for
    // the caller.
    int e = errno;
    if (e == EOPNOTSUPP && !KernelMaster().empty()) return 0;
    errno = e;
    return -1;
}

// The partitions mtd0 ... mtd7 of the eight-partition layout.
bool LayoutParts(MtdEmuFlash &flash, size_t idx[kMtdLayoutPartitions])
{
    for (int i = 0; i < kMtdLayoutPartitions; i++) {
        std::string name = "mtd" + std::to_string(i);
        // Looked up by name, so the order of the partitions in the description does not matter:
        // idx[3] is wherever "mtd3" stands. One missing name makes the layout unusable.
        auto it = std::find_if(flash.parts.begin(), flash.parts.end(),
                               [&](const MtdEmuPartition &p) { return p.name == name; });
        if (it == flash.parts.end()) return false;
        idx[i] = static_cast<size_t>(it - flash.parts.begin());
    }
    return true;
}

int EmuFormat(Emu &emu, uint32_t units)
{
    uint32_t es = emu.flash.erasesize;
    // The units are a count of erase blocks that must fit the flash. They do not narrow the
    // erasing: the whole image is cleared below.
    if (units == 0 || es == 0 || static_cast<uint64_t>(units) * es > emu.flash.flashsize) return Fail(EINVAL);
    UniqueFd image = OpenRw(MtdEmuImagePath(emu.dir), O_CREAT);
    std::vector<uint8_t> erased(emu.flash.flashsize, kErased);
    if (!image.valid() || ftruncate(image.get(), 0) != 0 || !WriteAt(image.get(), 0, erased.data(), erased.size()))
        return -1;
    // Kept as the upper limit for the next partitioning.
    emu.flash.units = units;
    // Partitions outside the layout are emptied as well, while locks and fault counters stay. With
    // size 0 an unlocked partition answers writes with ENOSPC until it is given a place again.
    for (MtdEmuPartition &p : emu.flash.parts) {
        p.start = 0;
        p.size = 0;
        p.datalen = 0;
        if (!ReplaceContent(emu.dir + "/" + p.name, {})) return -1;
    }
    return MtdEmuSave(emu.dir, emu.flash) ? 0 : -1;
}

int EmuPartition(Emu &emu, const uint32_t counts[kMtdLayoutPartitions])
{
    size_t idx[kMtdLayoutPartitions];
    uint32_t es = emu.flash.erasesize;
    if (es == 0 || !LayoutParts(emu.flash, idx)) return Fail(EINVAL);
    // Without a format the flash size sets the limit: 0x400000 bytes in blocks of 0x10000 allow
    // 64.
    uint64_t limit = emu.flash.units ? emu.flash.units : emu.flash.flashsize / es;
    uint64_t total = 0;
    // Summed in 64 bits so that eight large counts cannot wrap. Once the total has passed the
    // test, each size in bytes also fits its 32-bit field.
    for (int i = 0; i < kMtdLayoutPartitions; i++) total += counts[i];
    if (total > limit || total * es > emu.flash.flashsize) return Fail(EINVAL);

    UniqueFd image;
    // Takes in the files under the old layout, before the loop below overwrites the starts and
    // sizes.
    if (!SyncImage(emu.dir, emu.flash, &image)) return -1;
    // The partitions are laid end to end from 0. With blocks of 0x10000 and counts beginning 2, 8,
    // mtd0 takes 0 to 0x1FFFF, mtd1 begins at 0x20000 and mtd2 at 0xA0000.
    uint64_t start = 0;
    for (int i = 0; i < kMtdLayoutPartitions; i++) {
        MtdEmuPartition &p = emu.flash.parts[idx[i]];
        p.start = static_cast<uint32_t>(start);
        p.size = counts[i] * es;
        p.datalen = 0;
        start += p.size;
    }
    for (size_t i = 0; i < emu.flash.parts.size(); i++) {
        if (std::find(idx, idx + kMtdLayoutPartitions, i) != idx + kMtdLayoutPartitions) continue;
        const MtdEmuPartition &q = emu.flash.parts[i];
        // A partition outside the layout must not lie under it. At this point the new places exist
        // only in memory, so EBUSY leaves the partition files and the saved description as they
        // were.
        if (RangesOverlap(0, start, q.start, q.size)) return Fail(EBUSY);
    }
    for (int i = 0; i < kMtdLayoutPartitions; i++)
        if (!RebuildPartition(emu.dir, image.get(), emu.flash.parts[idx[i]])) return -1;
    return MtdEmuSave(emu.dir, emu.flash) ? 0 : -1;
}

int EmuReadLayout(Emu &emu, uint32_t words[2 * kMtdLayoutPartitions])
{
    size_t idx[kMtdLayoutPartitions];
    if (!LayoutParts(emu.flash, idx)) return Fail(EINVAL);
    for (int i = 0; i < kMtdLayoutPartitions; i++) {
        // Pairs of size and data length: words[6] and words[7] belong to mtd3.
        words[2 * i] = emu.flash.parts[idx[i]].size;
        words[2 * i + 1] = emu.flash.parts[idx[i]].datalen;
    }
    return 0;
}

ssize_t EmuWrite(Emu &emu, int fd, const void *buf, size_t len)
{
    // The position is the caller's, as with write(2), although the bytes go through a second
    // descriptor.
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // An empty write succeeds even on a locked partition and spends no fault.
    if (len == 0) return 0;
    if (emu.part().locked) return Fail(EROFS);
    uint32_t size = emu.part().size;
    if (static_cast<uint64_t>(pos) >= size) return Fail(ENOSPC);
    if (TakeFault(emu, &MtdEmuPartition::write_faults)) return -1;
    // A write across the end is shortened: at position 0xFFF0 of a partition of 0x10000 bytes,
    // 0x40 bytes become 0x10.
    size_t n = std::min<uint64_t>(len, size - static_cast<uint64_t>(pos));
    UniqueFd rw = OpenRw(emu.path);
    if (!rw.valid()) return -1;
    std::vector<uint8_t> bytes(n);
    if (!ReadAt(rw.get(), static_cast<uint64_t>(pos), bytes.data(), n)) return -1;
    const uint8_t *data = static_cast<const uint8_t *>(buf);
    // Programming only clears bits: 0xF0 in the flash and 0x3C in the data give 0x30. The data
    // arrives unchanged only where the flash was erased before.
    for (size_t i = 0; i < n; i++) bytes[i] &= data[i];
    if (!WriteAt(rw.get(), static_cast<uint64_t>(pos), bytes.data(), n)) return -1;
    // Writing at an offset moves no position, so the caller's is advanced here by the bytes taken.
    if (lseek(fd, pos + static_cast<off_t>(n), SEEK_SET) < 0) return -1;
    return static_cast<ssize_t>(n);
}

bool ParseNumber(const std::string &text, uint32_t *out)
{
    // strtoull accepts a minus sign and wraps the value, so it is refused beforehand.
    if (text.empty() || text[0] == '-') return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8.
    unsigned long long v = strtoull(text.c_str(), &end, 0);
    if (errno || *end || v > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::string MtdEmuDescriptionPath(const std::string &dir) { return dir + "/" + kDescriptionName; }
std::string MtdEmuImagePath(const std::string &dir) { return dir + "/" + kImageName; }

bool MtdEmuLoad(const std::string &dir, MtdEmuFlash *flash)
{
    UniqueFile fp(fopen(MtdEmuDescriptionPath(dir).c_str(), "re"));
    // errno stays that of fopen; Classify relies on ENOENT to recognise a directory without a
    // description.
    if (!fp) return false;
    // Filled aside, so that `*flash` is untouched when a later line turns out to be malformed.
    MtdEmuFlash f;
    char line[512];
    while (fgets(line, sizeof line, fp.get())) {
        std::istringstream in(line);
        std::string key;
        if (!(in >> key) || key[0] == '#') continue;
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        bool ok = true;
        if (key == "erasesize" || key == "flashsize" || key == "units") {
            uint32_t v = 0;
            ok = words.size() == 1 && ParseNumber(words[0], &v);
            (key == "erasesize" ? f.erasesize : key == "flashsize" ? f.flashsize : f.units) = v;
        } else if (key == "part") {
            // name start size [datalen [locked [erase faults [write faults]]]]
            MtdEmuPartition p;
            // Optional words left out stay 0. "part mtd0 0 0x20000 0x1F000" gives start 0, size
            // 0x20000 and data length 0x1F000, unlocked and without faults.
            uint32_t v[6] = {};
            ok = words.size() >= 3 && words.size() <= 7;
            for (size_t i = 1; ok && i < words.size(); i++) ok = ParseNumber(words[i], &v[i - 1]);
            if (ok) {
                p.name = words[0];
                // The name is joined to the directory to form the file's path, so it must be a
                // plain name.
                ok = p.name.find('/') == std::string::npos;
                p.start = v[0];
                p.size = v[1];
                p.datalen = v[2];
                p.locked = v[3] != 0;
                p.erase_faults = v[4];
                p.write_faults = v[5];
                f.parts.push_back(p);
            }
        } else {
            // An unknown key makes the whole description invalid.
            ok = false;
        }
        if (!ok) {
            errno = EINVAL;
            return false;
        }
    }
    *flash = std::move(f);
    return true;
}

bool MtdEmuSave(const std::string &dir, const MtdEmuFlash &flash)
{
    // The text is built anew from the structure, so other comments and another order of lines in
    // the old file are not kept.
    std::string path = MtdEmuDescriptionPath(dir);
    std::string text = "# Emulated NOR flash: erase block, flash size and the units of the last format\n";
    char buf[256];
    snprintf(buf, sizeof buf, "erasesize %u\nflashsize %u\nunits %u\n", flash.erasesize, flash.flashsize, flash.units);
    text += buf;
    text += "# part  file  start  size  datalen  locked  erase-faults  write-faults\n";
    for (const MtdEmuPartition &p : flash.parts) {
        snprintf(buf, sizeof buf, "part %s 0x%08X 0x%08X 0x%08X %d %u %u\n", p.name.c_str(), p.start, p.size, p.datalen,
                 p.locked ? 1 : 0, p.erase_faults, p.write_faults);
        text += buf;
    }
    // The temporary file lies in the same directory because rename replaces a file in one step
    // only within a file system.
    std::string tmp = path + ".XXXXXX";
    UniqueFd fd(mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd.valid()) return false;
    // mkostemp creates the file with mode 0600, hence the fchmod. The fsync comes before the
    // rename, so that the final name does not get to stand for content not yet on the disk.
    bool ok = WriteAt(fd.get(), 0, reinterpret_cast<const uint8_t *>(text.data()), text.size()) &&
              fchmod(fd.get(), 0644) == 0 && fsync(fd.get()) == 0;
    fd.reset();
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        // unlink can change errno, so the cause of the failure is saved first.
        int e = errno;
        unlink(tmp.c_str());
        errno = e;
        return false;
    }
    return true;
}

int MtdGetInfo(int fd, MtdInfo *info)
{
    // The descriptor is classified anew on each call, so an emulated partition is seen with the
    // description as it is on disk now.
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device:
        return ioctl(fd, MEMGETINFO, info) < 0 ? -1 : 0;
    case Kind::Emulated:
        return EmuGetInfo(emu, info);
    default:
        return -1;
    }
}

int MtdErase(int fd, const MtdRange &range)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        // The ioctl takes a pointer to writable memory, so it gets a copy of the caller's constant
        // range.
        MtdRange r = range;
        return ioctl(fd, MEMERASE, &r) < 0 ? -1 : 0;
    }
    case Kind::Emulated:
        return EmuErase(emu, range);
    default:
        return -1;
    }
}

int MtdLock(int fd, const MtdRange &range)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        MtdRange r = range;
        return KernelLock(fd, MEMLOCK, &r);
    }
    case Kind::Emulated:
        return EmuLock(emu, range, true);
    default:
        return -1;
    }
}

int MtdUnlock(int fd, const MtdRange &range)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        MtdRange r = range;
        return KernelLock(fd, MEMUNLOCK, &r);
    }
    case Kind::Emulated:
        return EmuLock(emu, range, false);
    default:
        return -1;
    }
}

int MtdSetPartition(int fd, const MtdGeometry &geometry)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        // Looked up for each request, so the choice between the two kernels' ways follows the file
        // as it is now.
        std::string master = KernelMaster();
        if (!master.empty()) return KernelSetPartition(fd, master, geometry);
        MtdGeometry g = geometry;
        return ioctl(fd, kMtdSetPartition, &g) < 0 ? -1 : 0;
    }
    case Kind::Emulated:
        return EmuSetPartition(emu, geometry);
    default:
        return -1;
    }
}

int MtdSetFisEntry(int fd, const MtdFisEntry &entry)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        if (!KernelMaster().empty()) return KernelSetFisEntry(fd, entry);
        MtdFisEntry e = entry;
        return ioctl(fd, kMtdSetFisEntry, &e) < 0 ? -1 : 0;
    }
    case Kind::Emulated:
        return EmuSetFisEntry(emu, entry);
    default:
        return -1;
    }
}

int MtdFormat(int fd, uint32_t units)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device:
        // The unit count is the request's argument itself.
        return ioctl(fd, kMtdFormat, static_cast<unsigned long>(units)) < 0 ? -1 : 0;
    case Kind::Emulated:
        return EmuFormat(emu, units);
    default:
        return -1;
    }
}

int MtdPartition(int fd, const uint32_t counts[kMtdLayoutPartitions])
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device: {
        uint32_t c[kMtdLayoutPartitions];
        memcpy(c, counts, sizeof c);
        return ioctl(fd, kMtdPartition, c) < 0 ? -1 : 0;
    }
    case Kind::Emulated:
        return EmuPartition(emu, counts);
    default:
        return -1;
    }
}

int MtdReadLayout(int fd, uint32_t words[2 * kMtdLayoutPartitions])
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device:
        return ioctl(fd, kMtdReadLayout, words) < 0 ? -1 : 0;
    case Kind::Emulated:
        return EmuReadLayout(emu, words);
    default:
        return -1;
    }
}

ssize_t MtdWrite(int fd, const void *buf, size_t len)
{
    Emu emu;
    switch (Classify(fd, &emu)) {
    case Kind::Device:
        return write(fd, buf, len);
    case Kind::Emulated:
        // The descriptor is passed along for its position only; the data goes through the path in
        // `emu`.
        return EmuWrite(emu, fd, buf, len);
    default:
        return -1;
    }
}

}  // namespace vemo::platform

// Writing files onto the boot partition (see vemo_boot_files.h).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace vemo::bootimg {

namespace {

// Blocks kept free beside the planned files (the file system's own needs),
// and per new name (a directory block it may add).
constexpr uint64_t kSlackBlocks = 2;
constexpr uint64_t kNameBlocks = 1;
// ext2: twelve direct block numbers in the inode, then one single, double
// and triple indirect block of 32-bit numbers.
constexpr uint64_t kDirectBlocks = 12;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

struct Room {
    uint64_t blockSize = 0;
    uint64_t freeBlocks = 0;
};

bool ReadRoom(Room *pRoom)
{
    struct statvfs st;
    if (statvfs(VEMO_BOOT_MOUNT, &st) != 0 || st.f_frsize == 0) return false;
    pRoom->blockSize = st.f_frsize;
    // root may use the blocks the file system keeps for it.
    pRoom->freeBlocks = geteuid() == 0 ? st.f_bfree : st.f_bavail;
    return true;
}

// The blocks the boot partition's file `name` holds, and those its
// replacement frees (none while another name links to them).
void OldBlocks(const char *name, uint64_t blockSize, uint64_t *pHeld, uint64_t *pFreed)
{
    struct stat st;
    *pHeld = *pFreed = 0;
    if (lstat(BootFile(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    *pHeld = static_cast<uint64_t>(st.st_blocks) * 512 / blockSize;
    if (st.st_nlink == 1) *pFreed = *pHeld;
}

uint64_t SizeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The name the old file of `name` keeps while its successor's name is
// switched (".<name>.old").
std::string OldName(const char *name) { return BootFile(("." + std::string(name) + ".old").c_str()); }

// Makes `path` a new empty file, its inode and its name on the medium
// before any data: a power cut leaves no file with data and without a name,
// which e2fsck -p would not repair.
vemo::UniqueFd CreateOnMedium(const std::string &path, mode_t mode)
{
    vemo::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid() && (fsync(fd.get()) != 0 || !SyncPath(VEMO_BOOT_MOUNT))) fd.reset();
    return fd;
}

// Removes the boot partition's file `path` so that no power cut leaves its
// data without a name: its last name goes only once it is empty on the
// medium.
void DropFromMedium(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        vemo::UniqueFd fd(open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid() && ftruncate(fd.get(), 0) == 0) fsync(fd.get());
    }
    unlink(path.c_str());
}

// Copies the bytes [from, to) of `in` to the same places of `out`.
bool CopyRange(int in, int out, uint64_t from, uint64_t to)
{
    char buf[64 * 1024];
    for (uint64_t off = from; off < to;) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, to - off));
        ssize_t n = vemo::PreadFull(in, buf, want, static_cast<off_t>(off));
        if (n != static_cast<ssize_t>(want)) {
            if (n >= 0) errno = EIO;  // the source got shorter
            return false;
        }
        if (!vemo::PwriteFull(out, buf, want, static_cast<off_t>(off))) return false;
        off += want;
    }
    return true;
}

// Copies `source` to the temporary name of `name`, synced.
bool StageBeside(const std::string &source, const char *name)
{
    std::string temp = BootTemp(name);
    DropFromMedium(temp);
    vemo::UniqueFd in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!in.valid() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_LOG("fail to read %s [%m]", source.c_str());
        return false;
    }
    vemo::UniqueFd out = CreateOnMedium(temp, st.st_mode & 0777);
    // The data must be on the medium before the name points at it.
    bool ok =
        out.valid() && CopyRange(in.get(), out.get(), 0, static_cast<uint64_t>(st.st_size)) && fsync(out.get()) == 0;
    if (!ok) {
        int e = errno;
        VEMO_LOG("fail to write %s, errno = %d", temp.c_str(), e);
        out.reset();
        DropFromMedium(temp);
    }
    return ok;
}

// Points `name` at its temporary. The old file keeps a second name until
// the switch is on the medium, so that a power cut never leaves it
// without one (see Retire).
bool Switch(const char *name)
{
    std::string temp = BootTemp(name), target = BootFile(name), old = OldName(name);
    DropFromMedium(old);
    if (link(target.c_str(), old.c_str()) != 0 && errno != ENOENT) {
        int e = errno;
        VEMO_LOG("fail to link %s to %s, errno = %d", target.c_str(), old.c_str(), e);
        DropFromMedium(temp);
        return false;
    }
    if (rename(temp.c_str(), target.c_str()) == 0) return true;
    int e = errno;
    VEMO_LOG("fail to rename %s to %s, errno = %d", temp.c_str(), target.c_str(), e);
    unlink(old.c_str());
    DropFromMedium(temp);
    return false;
}

// Once the switched names are on the medium: the old files go. While the
// switch is not known to be there, the old files keep their second names
// (the next run removes them). False when the sync failed.
bool Retire(const std::vector<const char *> &names)
{
    if (names.empty()) return true;
    if (!SyncPath(VEMO_BOOT_MOUNT)) {
        int e = errno;
        VEMO_LOG("fail to sync the switched names on %s, errno = %d: the old images are kept", VEMO_BOOT_MOUNT, e);
        return false;
    }
    for (const char *name : names) DropFromMedium(OldName(name));
    return true;
}

// Writes `source` over the boot partition's `name` in place (see the
// header). False, logged, on failure.
bool WriteInPlace(const std::string &source, const char *name)
{
    std::string target = BootFile(name);
    vemo::UniqueFd in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sst, tst;
    if (!in.valid() || fstat(in.get(), &sst) != 0 || !S_ISREG(sst.st_mode)) {
        VEMO_LOG("fail to read %s [%m]", source.c_str());
        return false;
    }
    vemo::UniqueFd out(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!out.valid() && errno == ENOENT) out = CreateOnMedium(target, sst.st_mode & 0777);
    if (!out.valid() || fstat(out.get(), &tst) != 0 || !S_ISREG(tst.st_mode)) {
        VEMO_LOG("fail to open %s [%m]", target.c_str());
        return false;
    }
    const uint64_t newSize = static_cast<uint64_t>(sst.st_size), oldSize = static_cast<uint64_t>(tst.st_size);
    // The blocks beyond the old end first: the old bytes stay whole until
    // the new ones are known to fit.
    if (newSize > oldSize && !(CopyRange(in.get(), out.get(), oldSize, newSize) && fsync(out.get()) == 0)) {
        int e = errno;
        if (ftruncate(out.get(), static_cast<off_t>(oldSize)) == 0) fsync(out.get());
        VEMO_LOG("no room for %s on the boot partition, it is left as it was, errno = %d", target.c_str(), e);
        return false;
    }
    bool ok = CopyRange(in.get(), out.get(), 0, std::min(oldSize, newSize)) &&
              (newSize >= oldSize || ftruncate(out.get(), static_cast<off_t>(newSize)) == 0) && fsync(out.get()) == 0;
    if (!ok) VEMO_LOG("fail to write %s in place [%m]", target.c_str());
    return ok;
}

}  // namespace

bool SyncPath(const std::string &path)
{
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

bool SyncFileSystem(const std::string &path)
{
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && syncfs(fd.get()) == 0;
}

std::string BootTemp(const char *name) { return BootFile(("." + std::string(name) + ".tmp").c_str()); }

void RemoveBootTemps(const std::vector<const char *> &names)
{
    for (const char *name : names) {
        DropFromMedium(BootTemp(name));
        DropFromMedium(OldName(name));
    }
}

void RemoveBootFile(const char *name) { DropFromMedium(BootFile(name)); }

uint64_t BlocksFor(uint64_t bytes, uint64_t blockSize)
{
    if (blockSize < 4) return bytes;
    const uint64_t data = CeilDiv(bytes, blockSize), per = blockSize / 4;
    uint64_t meta = 0, rest = data > kDirectBlocks ? data - kDirectBlocks : 0;
    if (rest > 0) {  // single indirect
        meta += 1;
        rest -= std::min(rest, per);
    }
    if (rest > 0) {  // double indirect
        uint64_t part = std::min(rest, per * per);
        meta += 1 + CeilDiv(part, per);
        rest -= part;
    }
    if (rest > 0) meta += 1 + CeilDiv(rest, per * per) + CeilDiv(rest, per);  // triple indirect
    return data + meta;
}

bool PlanBootPuts(const std::vector<BootPut> &puts, BootPlan *pPlan)
{
    Room room;
    if (!ReadRoom(&room)) {
        VEMO_LOG("fail to read the room of the boot partition %s [%m]", VEMO_BOOT_MOUNT);
        return false;
    }
    std::vector<uint64_t> need, held, freed;
    uint64_t all = kSlackBlocks;
    for (const BootPut &p : puts) {
        need.push_back(BlocksFor(SizeOf(p.source), room.blockSize));
        held.push_back(0);
        freed.push_back(0);
        OldBlocks(p.name, room.blockSize, &held.back(), &freed.back());
        all += need.back() + kNameBlocks;
    }
    pPlan->ways.assign(puts.size(), BootWay::kBeside);
    pPlan->together = room.freeBlocks >= all;
    if (pPlan->together) return true;

    uint64_t free = room.freeBlocks;
    bool inPlace = false;
    for (size_t i = 0; i < puts.size(); i++) {
        if (free >= need[i] + kNameBlocks + kSlackBlocks) {
            free = free - need[i] - kNameBlocks + freed[i];
        } else if (free + held[i] >= need[i] + kSlackBlocks) {
            pPlan->ways[i] = BootWay::kInPlace;
            free = free + held[i] - need[i];
            inPlace = true;
        } else {
            VEMO_LOG("the boot partition has no room for %s: %llu blocks of %llu bytes needed, %llu free", puts[i].name,
                     static_cast<unsigned long long>(need[i]), static_cast<unsigned long long>(room.blockSize),
                     static_cast<unsigned long long>(free + held[i]));
            return false;
        }
    }
    if (inPlace) VEMO_LOG("the boot partition has no room for a second copy: the images are written in place");
    return true;
}

namespace {

// Puts the switched names back on their old files (or removes a name that
// had none): the switch did not reach the medium.
void Unswitch(const std::vector<const char *> &names)
{
    for (const char *name : names) {
        std::string old = OldName(name), target = BootFile(name), temp = BootTemp(name);
        struct stat st;
        if (lstat(old.c_str(), &st) == 0) {
            // The new file goes back to its temporary name, which the
            // caller's clean-up removes.
            if (link(target.c_str(), temp.c_str()) != 0)
                VEMO_LOG("fail to link %s to %s [%m]", target.c_str(), temp.c_str());
            if (rename(old.c_str(), target.c_str()) != 0)
                VEMO_LOG("fail to put %s back as %s [%m]", old.c_str(), target.c_str());
        } else if (rename(target.c_str(), temp.c_str()) != 0) {
            VEMO_LOG("fail to take %s back [%m]", target.c_str());
        }
    }
    SyncPath(VEMO_BOOT_MOUNT);
}

}  // namespace

bool StageBootFiles(const std::vector<BootPut> &puts, bool keepGoing, std::vector<bool> *pStaged)
{
    bool ok = true;
    pStaged->assign(puts.size(), false);
    for (size_t i = 0; i < puts.size() && (ok || keepGoing); i++) {
        (*pStaged)[i] = StageBeside(puts[i].source, puts[i].name);
        if (!(*pStaged)[i]) ok = false;
    }
    return ok;
}

bool SwitchBootFiles(const std::vector<const char *> &names, const std::vector<bool> &staged, bool keepGoing,
                     std::vector<bool> *pDone)
{
    bool ok = true;
    pDone->assign(names.size(), false);
    std::vector<const char *> switched;
    for (size_t i = 0; i < names.size() && (ok || keepGoing); i++) {
        (*pDone)[i] = staged[i] && Switch(names[i]);
        if ((*pDone)[i]) switched.push_back(names[i]);
        else ok = false;
    }
    if (!Retire(switched)) {
        Unswitch(switched);
        pDone->assign(names.size(), false);
        ok = false;
    }
    return ok;
}

bool PutBootFiles(const std::vector<BootPut> &puts, const BootPlan &plan, bool keepGoing,
                  std::vector<const char *> *pFailed)
{
    bool ok = true;
    std::vector<bool> done(puts.size(), false);
    std::vector<const char *> names;
    for (const BootPut &p : puts) names.push_back(p.name);
    if (plan.together) {
        // Every file whole under its temporary name, then the names.
        std::vector<bool> staged;
        ok = StageBootFiles(puts, keepGoing, &staged);
        if (ok || keepGoing) ok = SwitchBootFiles(names, staged, keepGoing, &done) && ok;
    } else {
        for (size_t i = 0; i < puts.size() && (ok || keepGoing); i++) {
            const BootPut &p = puts[i];
            if (plan.ways[i] == BootWay::kInPlace) {
                done[i] = WriteInPlace(p.source, p.name);
            } else {
                // Its old blocks are free before the next file.
                done[i] = StageBeside(p.source, p.name) && Switch(p.name);
                if (done[i] && !Retire({p.name})) {
                    Unswitch({p.name});
                    done[i] = false;
                }
            }
            if (!done[i]) ok = false;
        }
    }
    if (!ok) {
        for (size_t i = 0; i < puts.size(); i++)
            if (!done[i] && pFailed) pFailed->push_back(puts[i].name);
        RemoveBootTemps(names);
    }
    return ok;
}

std::vector<const char *> InstalledNames(const UpdtPlan *pPlan)
{
    std::vector<const char *> names;
    for (int i = 0; i < pPlan->nRows; i++) {
        const PATCHINFO &row = pPlan->rows[i];
        if (row.fneedupdate == 1 && strcmp(row.file, VEMO_BOOT_CHECKSUM_FILE) != 0) names.push_back(row.file);
    }
    names.push_back(VEMO_BOOT_CHECKSUM_FILE);
    return names;
}

bool SyncBootPartition()
{
    if (SyncPath(VEMO_BOOT_MOUNT) && SyncFileSystem(VEMO_BOOT_MOUNT)) return true;
    int e = errno;
    VEMO_LOG("fail to sync the boot partition %s, errno = %d", VEMO_BOOT_MOUNT, e);
    return false;
}

}  // namespace vemo::bootimg

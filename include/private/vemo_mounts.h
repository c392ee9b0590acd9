// The mount table as the disk and volume code reads it: one reader for
// /proc/mounts that decodes the kernel's octal escapes ("\040" for a blank
// in a mount point), and the matching rules shared by its users.
#ifndef VEMO_PRIVATE_MOUNTS_H
#define VEMO_PRIVATE_MOUNTS_H

#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_file.h"

namespace vemo {

inline constexpr const char *kProcMounts = "/proc/mounts";

// One line of the mount table, every field decoded.
struct MountEntry {
    std::string device;   // what is mounted (/dev/sdq1, tmpfs ...)
    std::string dir;      // the mount point
    std::string type;     // the file-system type
    std::string options;  // the option list ("rw,relatime")
};

// Reads the table in file order into `out` (replaced). Entries of type
// "aufs" are left out unless `keepAufs`. False when the table cannot be
// opened; errno then tells why.
bool ReadMountTable(std::vector<MountEntry> &out, bool keepAufs = false, const char *path = kProcMounts);

// Turns the escapes \ooo (three octal digits) of a mount-table field back
// into their bytes; any other text is kept.
std::string DecodeMountField(std::string_view field);

// True when the options begin with "ro" (a read-only mount).
bool MountOptionsReadOnly(std::string_view options);

// True when the mounted device is the disk `name` (sdq or /dev/sdq) or one
// of its partitions: "/dev/<name>" followed by nothing or by digits only,
// so /dev/sdq1 is sdq's while /dev/sdqa is not.
bool MountDeviceIsDisk(std::string_view mountDevice, std::string_view name);

// The entry with the longest mount point at or above `path` among those
// that pass `accept` (nullptr: all), or nullptr.
template <class Pred>
const MountEntry *FindLongestMount(const std::vector<MountEntry> &table, std::string_view path, Pred accept)
{
    const MountEntry *best = nullptr;
    for (const MountEntry &e : table) {
        if (!PathIsAtOrBelow(path, e.dir) || !accept(e)) continue;
        if (!best || e.dir.size() > best->dir.size()) best = &e;
    }
    return best;
}

}  // namespace vemo

#endif

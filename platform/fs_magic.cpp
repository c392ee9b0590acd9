// File-system magic by statfs, with the emulated kinds of fs_types.
#include "platform/fs_magic.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <stdio.h>

#include "private/vemo_file.h"

namespace vemo::platform {

namespace {

struct Kind {
    const char *name;
    unsigned long long magic;
};

constexpr Kind kKinds[] = {
    {"reiserfs", 0x25521814ULL}, {"vfat", 0x4D44ULL},    {"ntfs", 0x5346544EULL},
    {"cifs", 0xFF534D42ULL},     {"hfsplus", 0x482BULL},
};

// The absolute form of the path: its real path when it resolves, else the
// path as given (made absolute against the current directory).
std::string Absolute(const char *path)
{
    char real[PATH_MAX];
    if (realpath(path, real)) return real;
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

// Reads the list to its end on every call, so an edited file takes effect at once.
std::string FsEmulatedType(const char *path)
{
    if (!path || !*path) return "";
    FILE *fp = fopen(kFsTypesFile, "re");
    if (!fp) return "";
    std::string abs = Absolute(path);
    std::string best, bestType;
    char line[PATH_MAX + 64];
    while (fgets(line, sizeof line, fp)) {
        char mountText[PATH_MAX], typeText[32];
        // The widths 4095 and 31 leave one byte for the NUL in each array, so they change with the
        // array sizes. A line with fewer than two words or a relative mount point is skipped.
        if (sscanf(line, "%4095s %31s", mountText, typeText) != 2 || mountText[0] != '/') continue;
        std::string mount = mountText, type = typeText;
        while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        // Both candidates cover the same path, so the longer is the deeper: for /mnt/usb/a,
        // /mnt/usb (8) beats /mnt (4) in either order. With equal lengths the later line wins.
        if (PathIsAtOrBelow(abs, mount) && mount.size() >= best.size()) {
            best = mount;
            bestType = type;
        }
    }
    fclose(fp);
    return bestType;
}

int FsMagicGet(const char *path, unsigned long long *magic)
{
    struct statfs st;
    if (statfs(path, &st) != 0) return -1;
    *magic = static_cast<unsigned long long>(st.f_type);
    // statfs has already succeeded here, so a listed path that does not exist still fails; a type
    // missing from kKinds leaves the kernel's value.
    std::string type = FsEmulatedType(path);
    for (const Kind &k : kKinds)
        if (type == k.name) *magic = k.magic;
    return 0;
}

}  // namespace vemo::platform

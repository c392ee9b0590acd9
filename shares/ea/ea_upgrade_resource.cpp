// EAUpgradeResource: moves the old "VEMO:Resource" file to the current
// resource stream and applies the visibility and write protection it holds.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "platform/smb_hidden.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_ea_upgrade.h"
#include "vlibc_stat.h"

namespace {

constexpr uint32_t kIdFinderInfo = 9;
constexpr uint32_t kIdAfpInfo = 14;
constexpr uint16_t kAfpInvisible = 0x0001;
constexpr uint16_t kAfpWriteProtected = 0x0020;
constexpr uint16_t kFinderInvisible = 0x4000;

uint32_t Be32(const unsigned char *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool Read16(int fd, uint64_t at, uint16_t *v)
{
    unsigned char b[2];
    if (vemo::PreadFull(fd, b, 2, static_cast<off_t>(at)) != 2) {
        VEMO_SET_ERR(VLIBERR_READ);
        return false;
    }
    *v = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

// Reads the hidden and write-protected states of the old AppleDouble file.
void ReadFlags(int dirFd, const char *name, bool *hidden, bool *writeProtected)
{
    vemo::UniqueFd fd = vemo::OpenRegularNoFollowAt(dirFd, name, O_RDONLY | O_NONBLOCK);
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return;
    }
    unsigned char h[26];
    if (vemo::ReadFull(fd.get(), h, sizeof h) != static_cast<ssize_t>(sizeof h)) {
        VEMO_SET_ERR(VLIBERR_READ);
        return;
    }
    if (Be32(h + 4) != 0x00020000) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return;
    }
    unsigned count = static_cast<unsigned>(h[24] << 8 | h[25]);
    uint64_t finderAt = 0, afpAt = 0;
    bool finder = false, afp = false;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char d[12];
        if (vemo::PreadFull(fd.get(), d, sizeof d, 26 + 12 * static_cast<off_t>(i)) != static_cast<ssize_t>(sizeof d)) {
            VEMO_SET_ERR(VLIBERR_READ);
            return;
        }
        if (Be32(d) == kIdFinderInfo) {
            finder = true;
            finderAt = uint64_t{Be32(d + 4)} + 8;
        } else if (Be32(d) == kIdAfpInfo) {
            afp = true;
            afpAt = uint64_t{Be32(d + 4)} + 2;
        }
    }
    if (!finder && !afp) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return;
    }
    uint16_t v = 0;
    if (afp && Read16(fd.get(), afpAt, &v)) {
        if (v & kAfpInvisible) *hidden = true;
        if (v & kAfpWriteProtected) *writeProtected = true;
    }
    if (finder && Read16(fd.get(), finderAt, &v) && (v & kFinderInvisible)) *hidden = true;
}

}  // namespace

extern "C" int EAUpgradeResource(const char *szPath)
try {
    char oldPath[vemo::ea::kPathMax], newPath[vemo::ea::kPathMax], perFileDir[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_DIR, szPath, "VEMO:Resource", oldPath, sizeof oldPath) != 0 ||
        EAPath(VEMO_EA_KIND_STREAM, szPath, VEMO_EA_RESOURCE_NAME, newPath, sizeof newPath) != 0 ||
        VEMOEADirPath(VEMO_EA_KIND_DIR, szPath, perFileDir, sizeof perFileDir) != 0)
        return -1;
    if (vemo::ea::LExists(newPath)) return 1;
    if (!vemo::ea::LExists(oldPath)) return 2;
    // Both names in the folders that hold them, reached without a link
    // a user put on the way: root's file is never moved into the store.
    std::string oldName, newName;
    vemo::UniqueFd oldDir = vemo::DirOpenParent(oldPath, &oldName), newDir;
    if (oldDir.valid()) newDir = vemo::DirOpenParent(newPath, &newName);
    if (!newDir.valid()) VEMO_LOG("%s or %s is not reached without links, %m", oldPath, newPath);
    if (!newDir.valid() || renameat(oldDir.get(), oldName.c_str(), newDir.get(), newName.c_str()) != 0) {
        VEMO_SET_ERR(VLIBERR_RENAME);
        return -1;
    }
    bool hidden = false, writeProtected = false;
    ReadFlags(newDir.get(), newName.c_str(), &hidden, &writeProtected);
    // The file itself, held without following a link at its name: its
    // mode and visibility change on it, never on what a link leads to.
    std::string name;
    vemo::UniqueFd dir = vemo::DirOpenParent(szPath, &name), file;
    struct stat fst;
    if (dir.valid()) file.reset(openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid() || fstat(file.get(), &fst) != 0 || S_ISLNK(fst.st_mode)) {
        if (file.valid() || errno != ENOENT) {
            VEMO_LOG("%s is not reached without links, its mode is not changed", szPath);
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        }
        return vemo::ea::RemoveEmptyPerFileDir(perFileDir) != 0 ? -1 : 0;
    }
    const std::string held = vemo::DescriptorPath(file.get());
    VEMOStat st = {};
    if (VLIBCFileStat(held.c_str(), VEMOST_STAT | VEMOST_EXTRA, &st) == 0) {
        if ((st.st_mode & 0222) == 0) writeProtected = true;
        if (st.st_smbattr & VEMO_SMB_HIDDEN) hidden = true;
        // A file that is not write-protected keeps its mode.
        // The held file (O_PATH) opened again through its descriptor's name.
        if (writeProtected) {
            vemo::UniqueFd rw = vemo::DescriptorPathOpen(held.c_str(), O_RDONLY | O_NONBLOCK);
            if (!rw.valid() || fchmod(rw.get(), st.st_mode & 07777 & ~0222) != 0) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        }
        int cmd = hidden ? vemo::platform::kHiddenOn : vemo::platform::kHiddenOff;
        if (vemo::platform::FileHiddenSet(held.c_str(), cmd) != 0) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    }
    return vemo::ea::RemoveEmptyPerFileDir(perFileDir) != 0 ? -1 : 0;
}
VEMO_GUARD_END(-1)

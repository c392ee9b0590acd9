// EAUpgradeEAStream: builds a file's attribute stream from the old
// per-attribute files, or takes its "._" companion as the stream.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_ea_upgrade.h"
#include "vemo_eas.h"

namespace {

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The per-file directory, read through its own descriptor (reached without
// a link on the way or at its name, and without changing the process's
// directory); NULL when missing.
DirPtr OpenPerFileDir(const std::string &dir)
{
    std::string name;
    vemo::UniqueFd parent = vemo::DirOpenParent(dir.c_str(), &name);
    if (!parent.valid()) {
        if (errno != ENOENT && errno != ENOTDIR) VEMO_LOG("%s is not reached without links, %m", dir.c_str());
        return nullptr;
    }
    int fd = openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR *d = fdopendir(fd);
    if (!d) close(fd);
    return DirPtr(d);
}

// The old attribute files' latest access time (0 when there is none).
time_t LatestOldAttr(DIR *d)
{
    time_t latest = 0;
    rewinddir(d);
    while (struct dirent *e = readdir(d)) {
        if (!vemo::ea::IsOldAttrName(e->d_name)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_atime > latest) latest = st.st_atime;
    }
    return latest;
}

// One old attribute file into the stream; unlinked once stored.
void ConvertOne(DIR *d, const char *szPath, const char *name, EAS_HANDLE *h)
{
    char path[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_DIR, szPath, name, path, sizeof path) != 0) {
        VEMO_LOG_ERRSTATE("cannot EAPath[%s][%s] VemoErr=", szPath, name);
        return;
    }
    struct stat st;
    if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return;
    }
    vemo::UniqueFd fd = vemo::OpenRegularNoFollowAt(dirfd(d), name, O_RDONLY);
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return;
    }
    std::vector<unsigned char> value(static_cast<size_t>(st.st_size) + 1);
    if (vemo::ReadFull(fd.get(), value.data(), static_cast<size_t>(st.st_size)) != st.st_size) {
        VEMO_SET_ERR(VLIBERR_READ);
        return;
    }
    if (VEMOEASWrite(h, name, value.data(), static_cast<uint32_t>(st.st_size), 0, EAS_WRITE_OVERWRITE) < 0) {
        VEMO_LOG_ERRSTATE("VEMOEASWrite error, VemoErr=");
        return;
    }
    unlinkat(dirfd(d), name, 0);
}

int Convert(const char *szPath, const std::string &stream, const std::string &perFileDir)
{
    DirPtr dir = OpenPerFileDir(perFileDir);
    time_t oldTime = dir ? LatestOldAttr(dir.get()) : 0;

    char ad[vemo::ea::kPathMax];
    if (VEMOEAAdPath(szPath, ad, sizeof ad) != 0) return VLIBCErrorStateCode() == VLIBERR_NAME_TOO_LONG ? 0 : -1;
    // The time is taken before the check reads the file (which may move it).
    struct stat adStat;
    time_t adTime = 0;
    if (vemo::EntryStat(ad, &adStat) == 0 && VEMOEACheckAdFile(ad) == 0) adTime = adStat.st_atime;
    if (oldTime == 0 && adTime == 0) return 2;

    // The companion and the stream each in the folder that holds it,
    // reached without a link a user put on the way.
    const std::string streamName = vemo::ea::BasePart(stream);
    if (adTime >= oldTime) {
        char storeDir[vemo::ea::kPathMax];
        if (VEMOEADirPath(VEMO_EA_KIND_STREAM, szPath, storeDir, sizeof storeDir) != 0) return -1;
        vemo::UniqueFd store = vemo::ea::OpenStoreDir(storeDir, false);
        if (!store.valid()) return -1;
        std::string adName;
        vemo::UniqueFd adDir = vemo::DirOpenParent(ad, &adName);
        if (!adDir.valid()) VEMO_LOG("%s is not reached without links, %m", ad);
        if (!adDir.valid() || renameat(adDir.get(), adName.c_str(), store.get(), streamName.c_str()) != 0) {
            VEMO_SET_ERR(VLIBERR_RENAME);
            return -1;
        }
        return 0;
    }

    std::string name;
    vemo::UniqueFd store = vemo::DirOpenParent(stream.c_str(), &name);
    vemo::UniqueFd fd;
    if (store.valid()) fd.reset(openat(store.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0777));
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    EAS_HANDLE *h = VEMOEASOpen(fd.get(), EAS_LOCK_WRITE);
    if (!h) return -1;
    std::vector<std::string> names;
    rewinddir(dir.get());
    while (struct dirent *e = readdir(dir.get()))
        if (vemo::ea::IsOldAttrName(e->d_name)) names.push_back(e->d_name);
    for (const std::string &name : names) ConvertOne(dir.get(), szPath, name.c_str(), h);
    VEMOEASClose(h);
    return 0;
}

}  // namespace

extern "C" int EAUpgradeEAStream(const char *szPath)
try {
    char stream[vemo::ea::kPathMax], perFileDir[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_STREAM, szPath, VEMO_EA_STREAM_NAME, stream, sizeof stream) != 0 ||
        VEMOEADirPath(VEMO_EA_KIND_DIR, szPath, perFileDir, sizeof perFileDir) != 0)
        return -1;
    if (vemo::ea::LExists(stream)) return 1;
    int rc = Convert(szPath, stream, perFileDir);
    if (vemo::ea::RemoveEmptyPerFileDir(perFileDir) != 0) rc = -1;
    return rc;
}
VEMO_GUARD_END(-1)

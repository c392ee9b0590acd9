// The open, build, check and rebuild steps shared by the user and group
// caches. A rebuild makes its files in a fresh private directory and
// renames complete files over the live ones, so readers never see a file
// being built.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "private/vemo_bdb_open.h"
#include "private/vemo_bdb_source.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_stopped_rebuilds.h"
#include "vemo_accounts.h"
#include "vemo_by_name_allowed.h"

namespace vemo::accounts {

namespace {

constexpr size_t kPathMax = 4095;
constexpr mode_t kCacheMode = 0600;

void RemoveFiles(const CacheKind &kind, const std::string &base)
{
    for (const CacheFileSpec &f : kind.open_order) EntryRemove((base + f.suffix).c_str());
}

// Closes the handles of the set one by one without freeing it.
void CloseHandles(const CacheKind &kind, BdbHandle **handles)
{
    for (size_t i = 0; i < kind.slots; ++i) {
        if (handles[i]) VLIBCBdbClose(handles[i]);
        handles[i] = nullptr;
    }
}

// The page cache a file being built from `source` needs to keep all its
// pages while it fills (a record takes a few times the bytes of its line
// in the B-tree), so that none is written out and read back before the
// close; 0 for the library's default. Only the pages the file has are ever
// touched.
size_t BuildCacheBytes(const char *source)
{
    struct stat st;
    if (!source || vemo::accounts::AccountFileStat(source, &st) != 0 || st.st_size <= 0) return 0;
    constexpr long long kLargest = 64ll << 20;
    return static_cast<size_t>(std::min<long long>(st.st_size, kLargest)) * 5 + (256u << 10);
}

// The page cache of a live file: the whole file where it is larger than
// the library's default, so that the lookups of a long run (the group
// build checks every member) read each page once.
size_t LiveCacheBytes(int fd)
{
    struct stat st;
    constexpr long long kDefault = 256ll << 10, kLargest = 256ll << 20;
    if (fstat(fd, &st) != 0 || st.st_size <= kDefault) return 0;
    return static_cast<size_t>(std::min<long long>(st.st_size, kLargest)) + (256u << 10);
}

// How often a rebuild builds before it keeps its sources' writers out for
// the whole build, and how long it waits for their locks.
constexpr int kBuildTries = 3;
constexpr int kSourceLockSeconds = 10;

// Whether every compared source is still the file whose status the built
// set records (a source that cannot be stat'ed is taken as changed).
bool SourcesAsBuilt(const CacheKind &kind, BdbHandle **handles)
{
    for (const CacheSource &src : kind.sources) {
        struct stat st;
        if (AccountFileStat(src.path, &st) != 0 || BdbSourceChanged(handles[src.slot], st) != 0) return false;
    }
    return true;
}

// Renames the built files under `base` over the live ones, in the kind's
// order. 0, or -1 at the first that fails.
int RenameIntoPlace(const CacheKind &kind, const std::string &base)
{
    std::optional<RootEuid> root;
    if (kind.root_euid_rename) root.emplace(VEMO_HERE);
    for (size_t idx : kind.rename_order) {
        const char *suffix = kind.open_order[idx].suffix;
        std::string from = base + suffix, to = std::string(kind.live_base) + suffix;
        if (EntryRename(from.c_str(), to.c_str()) != 0) {
            int err = errno;
            VEMO_LOG("rename(%s, %s) = (%d)/%m", from.c_str(), to.c_str(), err);
            VEMO_SET_ERR(err == EACCES || err == EPERM ? VLIBERR_PERMISSION : VLIBERR_RENAME);
            return -1;
        }
    }
    return 0;
}

int SourceStatCode(int err)
{
    switch (err) {
    case EACCES:
        return VLIBERR_PERMISSION;
    case ENOMEM:
        return VLIBERR_OUT_OF_MEMORY;
    case ENOENT:
        return VLIBERR_NO_DEVICE;
    default:
        return VLIBERR_STAT;
    }
}

}  // namespace

BdbHandle **AllocSet(const CacheKind &kind)
{
    auto **handles = static_cast<BdbHandle **>(calloc(kind.slots, sizeof(BdbHandle *)));
    if (!handles) {
        VEMO_LOG("errno=%d/%m, malloc failed", errno);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
    }
    return handles;
}

void CloseSet(const CacheKind &kind, BdbHandle **handles)
{
    if (!handles) return;
    CloseHandles(kind, handles);
    free(handles);
}

int OpenOne(BdbHandle **slot, const std::string &base, const char *suffix, bool duplicates, const char *live_base,
            const char *source)
{
    if (!slot || *slot || !suffix) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = base + suffix;
    if (path.size() > kPathMax) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    int dup = duplicates ? 1 : 0;
    if (base == live_base) {
        // The live files are in /tmp, where anyone may have put a file or a
        // link first: only root's own are read, anything else is rebuilt.
        UniqueFd fd = FixedFileOpenRead(path.c_str());
        if (fd.valid() &&
            (*slot = BdbOpenCached(DescriptorPath(fd.get()).c_str(), O_RDWR, dup, LiveCacheBytes(fd.get()))))
            return 0;
        return 1;
    }
    if ((*slot = VLIBCBdbOpen(path.c_str(), O_RDWR, dup))) return 0;
    BdbHandle *db = BdbOpenCached(path.c_str(), O_RDWR | O_CREAT, dup, BuildCacheBytes(source));
    if (!db) {
        VEMO_LOG("VLIBCBdbOpen [%s] failed. vemoerr=0x%04X", path.c_str(), VLIBCErrorStateCode());
        return -1;
    }
    // The files carry password hashes: root's alone.
    if (EntryChmod(path.c_str(), kCacheMode) != 0 || VLIBCBdbDeprecatedSet(db, 0) != 0) {
        if (VLIBCErrorStateCode() == VLIBERR_NONE) VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG("VLIBCBdbOpen [%s] failed. vemoerr=0x%04X", path.c_str(), VLIBCErrorStateCode());
        VLIBCBdbClose(db);
        return -1;
    }
    *slot = db;
    return 1;
}

int OpenSet(const CacheKind &kind, BdbHandle ***pHandles, const std::string &base)
{
    BdbHandle **handles = AllocSet(kind);
    int result = handles ? 0 : -1;
    for (size_t i = 0; handles && i < kind.open_order.size(); ++i) {
        const CacheFileSpec &f = kind.open_order[i];
        int r = OpenOne(&handles[f.slot], base, f.suffix, f.duplicates, kind.live_base, f.source);
        if (r < 0) {
            CloseSet(kind, handles);
            handles = nullptr;
            result = -1;
        } else if (r == 1) {
            result = 1;
        }
    }
    CloseSet(kind, *pHandles);
    *pHandles = handles;
    return result;
}

int OpenFiles(const CacheKind &kind, BdbHandle ***pHandles, const char *base)
{
    if (!pHandles || !base) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    BdbHandle **handles = nullptr;
    int r = OpenSet(kind, &handles, base);
    if (r < 0) return -1;
    if (r == 1 && strcmp(base, kind.live_base) == 0) {
        // Live files are never created here: a set with a file missing is
        // no set.
        CloseSet(kind, handles);
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        return -1;
    }
    if (r == 1) {
        // Fresh files: build them, write them out and open them again. A
        // build that fails leaves no file behind.
        bool ok = kind.build(handles) == 0;
        CloseHandles(kind, handles);
        if (ok) {
            ok = OpenSet(kind, &handles, base) >= 0;
            if (!ok) VEMO_LOG("VLIBCBdbOpen [%s] failed. vemoerr=0x%04X", base, VLIBCErrorStateCode());
        }
        if (!ok) {
            CloseSet(kind, handles);
            RemoveFiles(kind, base);
            return -1;
        }
    }
    CloseSet(kind, *pHandles);
    *pHandles = handles;
    return r;
}

int Rebuild(const CacheKind &kind)
{
    // The folder of a rebuild is held while it works: those of rebuilds
    // that were stopped are removed first.
    RemoveStoppedRebuilds("/tmp", std::string(kind.tmp_name) + ".");
    std::string dir = std::string("/tmp/") + kind.tmp_name + "." + std::to_string(getpid()) + ".XXXXXX";
    if (!mkdtemp(dir.data())) {
        VEMO_LOG("mkdtemp(%s) failed. errno=%d/%m", dir.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    UniqueFd busy(HoldRebuildFolder(dir.c_str()));
    std::string base = dir + "/" + kind.tmp_name + "." + std::to_string(getpid());
    int ret = -1;
    // A source changed by its writer after the build read it must not be
    // hidden by renaming that build over a newer one: the files are renamed
    // holding the sources' locks shared, and only while the sources are
    // still those the build recorded. A build that a change overtook is
    // done again, the last time holding the locks from before it reads.
    for (int attempt = 1; attempt <= kBuildTries; ++attempt) {
        const bool last = attempt == kBuildTries;
        std::optional<LockBits> throughout;
        if (last) throughout.emplace(kind.source_locks, FILE_LOCK_SHARED, kSourceLockSeconds);
        if (throughout && !throughout->held()) {
            VEMO_LOG("the %s cache's source lock was not taken", kind.what);
            VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
            break;
        }
        BdbHandle **handles = nullptr;
        if (OpenFiles(kind, &handles, base.c_str()) < 0) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            break;
        }
        LockBits publish(kind.source_locks, FILE_LOCK_SHARED, kSourceLockSeconds);
        if (!publish.held()) {
            VEMO_LOG("the %s cache's source lock was not taken", kind.what);
            VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
            CloseSet(kind, handles);
            break;
        }
        // Under the locks held throughout, only a writer that takes none
        // can have changed a source: the next check rebuilds after it.
        if (!last && !SourcesAsBuilt(kind, handles)) {
            CloseSet(kind, handles);
            RemoveFiles(kind, base);
            continue;
        }
        ret = RenameIntoPlace(kind, base);
        CloseSet(kind, handles);
        break;
    }
    RemoveFiles(kind, base);
    EntryRemove(dir.c_str(), AT_REMOVEDIR);
    return ret;
}

int CheckAndRebuild(const CacheKind &kind, BdbHandle ***pHandles)
{
    if (!pHandles || !*pHandles) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    BdbHandle **handles = *pHandles;
    bool rebuild = false, reopen = false;
    for (const CacheFileSpec &f : kind.open_order) {
        std::string path = std::string(kind.live_base) + f.suffix;
        struct stat st;
        if (EntryStat(path.c_str(), &st) != 0) {
            VEMO_LOG("stat(%s) failed, so rebuild db. (errno=%s)", path.c_str(), strerror(errno));
            rebuild = true;
            break;
        }
        if (!FixedFileTrusted(st)) {
            VEMO_LOG("%s is not root's own file, so rebuild db.", path.c_str());
            rebuild = true;
            break;
        }
        if (st.st_size < kMinCacheFileSize) {
            VEMO_LOG("st_size(%s)=%lld, so rebuild db.", path.c_str(), static_cast<long long>(st.st_size));
            rebuild = true;
            break;
        }
        int deprecated = VLIBCBdbDeprecatedGet(handles[f.slot]);
        if (deprecated < 0) return -1;
        if (deprecated == 1) {
            reopen = true;
            break;
        }
    }
    for (size_t i = 0; !rebuild && !reopen && i < kind.sources.size(); ++i) {
        const CacheSource &src = kind.sources[i];
        struct stat st;
        if (AccountFileStat(src.path, &st) != 0) {
            VEMO_SET_ERR(SourceStatCode(errno));
            return -1;
        }
        // A sync time that cannot be read means the file is not complete;
        // the time alone, in whole seconds, misses a change made within the
        // second of the build.
        if (BdbSourceChanged(handles[src.slot], st) != 0) rebuild = true;
    }
    if (!rebuild && !reopen) return 0;
    if (rebuild) {
        if (Rebuild(kind) != 0) {
            VEMO_LOG("%s failed, vemoerr=0x%04X", kind.rebuild_name, VLIBCErrorStateCode());
            return -1;
        }
        for (size_t i = 0; i < kind.slots; ++i)
            if (handles[i]) VLIBCBdbDeprecatedSet(handles[i], 1);
    }
    if (OpenFiles(kind, pHandles, kind.live_base) < 0) {
        if (kind.log_reopen_failure)
            VEMO_LOG("%s() Error, VLIBError=(0x%04X)", kind.open_files_name, VLIBCErrorStateCode());
        return -1;
    }
    return 1;
}

BdbHandle **OpenLive(const CacheKind &kind)
{
    BdbHandle **handles = nullptr;
    int r = OpenSet(kind, &handles, kind.live_base);
    if (r < 0) return nullptr;
    if (r == 1) {
        CloseSet(kind, handles);
        handles = nullptr;
        Rebuild(kind);
        r = OpenSet(kind, &handles, kind.live_base);
        if (r < 0) return nullptr;
        if (r == 1) {
            VEMO_LOG("%s db is still not ready after rebuild", kind.what);
            CloseSet(kind, handles);
            return nullptr;
        }
        return handles;
    }
    CheckAndRebuild(kind, &handles);
    return handles;
}

}  // namespace vemo::accounts

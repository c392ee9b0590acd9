// UpdateFolderBaseMetadata: leaves a marker in every folder copy of a
// folder-based backup, so that the backup program rebuilds its metadata.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <map>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

namespace {

// Walks from shares to their direct subdirectories, picks those holding both backup databases, and
// puts a marker file into the copy of each folder the archive database lists. ListShares gathers
// names and paths under one lock, passing the map to its callback through g_folders. Each listed
// path is checked as text and again after links are resolved before a marker is created. A failure
// on one share, database or folder is logged and the walk goes on.
constexpr char kMarker[] = ".MetaUpdate";

bool IsRegular(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A relative path that stays below its base: no empty start, no "." or
// ".." component.
bool StaysBelow(const std::string &rel)
{
    // Whole components are compared, so "a/../b" is refused at its second part while "a/..b"
    // passes. Empty components, as in "a//b" or after a trailing slash, are accepted.
    if (rel.empty() || rel[0] == '/') return false;
    size_t at = 0;
    while (at <= rel.size()) {
        size_t end = rel.find('/', at);
        if (end == std::string::npos) end = rel.size();
        std::string part = rel.substr(at, end - at);
        if (part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// Resolves symbolic links and dots; an empty result means failure, which includes a path that does
// not exist.
std::string RealPath(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

int UpdateMarkFolderBaseBackup(const char *szSharePath, const char *szBkpDir, const char *szFolder)
{
    if (!szSharePath || !szBkpDir || !szFolder) {
        VEMO_LOG("Invalid parameter");
        return -1;
    }
    char szVol[1024] = {};
    if (VEMOShareNamePathGet(szFolder, szVol, sizeof szVol) < 0) {
        VEMO_LOG("Fail to invoke VEMOShareNamePathGet()");
        return -1;
    }
    size_t cbVol = strlen(szVol);
    // The slash test keeps /volume1 from matching /volume10/x. With volume /volume1, the folder
    // /volume1/photo/2020 gives rel "photo/2020", while /volume1/photo gives "photo" and needs no
    // marker.
    if (strncmp(szFolder, szVol, cbVol) != 0 || szFolder[cbVol] != '/') {
        VEMO_LOG("Backed-up folder (%s) is not below its volume (%s), skipped", szFolder, szVol);
        return -1;
    }
    const std::string rel = szFolder + cbVol + 1;
    if (rel.find('/') == std::string::npos) return 0;  // a share itself
    if (!StaysBelow(rel)) {
        VEMO_LOG("Backed-up folder (%s) leaves the backup directory, skipped", szFolder);
        return -1;
    }
    const std::string base = std::string(szSharePath) + "/" + szBkpDir;
    // The text check cannot see symbolic links, so both paths are resolved and compared again. The
    // added slash stops a base ending in "bkp" from accepting a neighbour named "bkp2".
    const std::string realBase = RealPath(base), realDir = RealPath(base + "/" + rel);
    if (realBase.empty() || realDir.empty() || !realDir.starts_with(realBase + "/")) {
        VEMO_LOG("Fail to invoke VLIBCFileTouch() (%s) (%d)(%s)", (base + "/" + rel).c_str(), ENOENT,
                 "the folder copy is missing or outside the backup directory");
        return -1;
    }
    const std::string path = realDir + "/" + kMarker;
    // O_NOFOLLOW refuses a marker name that is a symbolic link. Without O_TRUNC an existing marker
    // keeps its content, so repeated runs are harmless to it.
    vemo::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0777));
    if (!fd.valid()) {
        // Saved at once, since later calls may change errno.
        int err = errno;
        VEMO_LOG("Fail to invoke VLIBCFileTouch() (%s) (%d)(%s)", path.c_str(), err, strerror(err));
        return -1;
    }
    struct stat st;
    // The umask may have cut the mode given to open, and an existing marker keeps its old mode, so
    // 0777 is set here on the open descriptor.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd.get(), 0777) != 0) {
        int err = errno;
        VEMO_LOG("Fail to invoke chmod() (%s) (%d)(%s)", path.c_str(), err, strerror(err));
        return -1;
    }
    return 0;
}

// Marks every folder that the archive database of the backup directory
// lists. False when the database cannot be read.
bool CheckArchive(const std::string &sharePath, const char *szEntry, const std::string &db)
{
    sqlite3 *pDb = nullptr;
    if (sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        VEMO_LOG("Fail to open backup database (%s)", db.c_str());
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing a null one does nothing.
        sqlite3_close(pDb);
        return false;
    }
    sqlite3_stmt *pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, "select * from share_archive_tb;", -1, &pStmt, nullptr) != SQLITE_OK) {
        VEMO_LOG("Fail to query archive database");
        sqlite3_close(pDb);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(pStmt)) == SQLITE_ROW) {
        // The folder path is taken from column 0 of "select *", so this depends on the table's
        // column order. The text belongs to SQLite and is valid only until the next step, hence
        // its use within this pass.
        const unsigned char *szFolder = sqlite3_column_text(pStmt, 0);
        if (!szFolder) continue;
        if (UpdateMarkFolderBaseBackup(sharePath.c_str(), szEntry, reinterpret_cast<const char *>(szFolder)) != 0)
            VEMO_LOG("Fail to mark folder base backup");
    }
    if (rc != SQLITE_DONE) VEMO_LOG("sqlite3_step: [%d] %s\n", rc, sqlite3_errmsg(pDb));
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);
    return true;
}

// The folders of the shares the listing below keeps, by name.
std::map<std::string, std::string> *g_folders = nullptr;

int KeepKind(const VEMO_SHARE_ENUM_CB *, const VEMOSHARE *pShare, int mask)
{
    // A share of another kind gets no map entry. A null path is kept as an empty string, which the
    // walk later reports and skips.
    if (VEMOShareDBEnumTypeMatched(pShare, mask) != 0) return -1;
    (*g_folders)[pShare->szName] = pShare->szPath ? pShare->szPath : "";
    return 0;
}

// The shares of the kinds of mask and their folders, in one read of the
// share database (as VEMOShareEnum reads it). -1 when they cannot be listed.
int ListShares(SzList **ppList, int mask, std::map<std::string, std::string> &folders)
{
    const VEMO_SHARE_ENUM_CB callbacks = {nullptr, KeepKind, nullptr};
    // The shared lock spans opening and listing, so names and folders come from the same state of
    // the database.
    if (VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_SHARED, 5) != 0) return -1;
    int ret = -1;
    if (VEMO_SHARE_DB *pShareDb = VEMOShareDBOpen()) {
        // The callback has no parameter for the map, so it is set just around the listing. Two
        // listings must not run at the same time.
        g_folders = &folders;
        ret = VEMOShareDBEnumInternal(pShareDb, ppList, &callbacks, nullptr, mask);
        g_folders = nullptr;
        VEMOShareDBClose(pShareDb);
    }
    VLIBCFileUnlock(FILE_LOCK_SMB);
    return ret;
}

int UpdateCheckFolderBaseBackup()
{
    vemo::migrate::ListHolder list(1024);
    if (!list.p) {
        VEMO_LOG("Out of memory");
        return -1;
    }
    std::map<std::string, std::string> folders;
    if (ListShares(&list.p, 0x207, folders) < 0) {
        VEMO_LOG("Fail to enum share folder");
        return -1;
    }
    for (int i = 0; i < list.p->nItem; i++) {
        const char *szName = VLIBCSzListGet(list.p, i);
        auto found = folders.find(szName);
        if (found == folders.end() || found->second.empty()) {
            VEMO_LOG("Fail to get share path (%s)", szName);
            continue;
        }
        // As a path buffer of 1024 bytes holds it.
        const std::string path = found->second.substr(0, 1023);
        const char *szPath = path.c_str();
        DIR *dir = opendir(szPath);
        if (!dir) {
            VEMO_LOG("Fail to open folder (%s) (%m)", szPath);
            continue;
        }
        const std::string share = szPath;
        while (struct dirent *e = readdir(dir)) {
            // A symbolic link has its own entry type and is skipped, even if it leads to a
            // directory.
            if (e->d_type != DT_DIR || strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            const std::string entry = share + "/" + e->d_name;
            if (!IsRegular(entry + "/vemobkpinfo.db")) continue;
            const std::string db = entry + "/@app/_Vemo_NetShareArchive.db";
            if (!IsRegular(db)) continue;
            // Share and directory name go separately because the marking code joins them again as
            // the base of the folder copies.
            if (!CheckArchive(share, e->d_name, db)) VEMO_LOG("Fail to check folder base backup");
        }
        closedir(dir);
    }
    return 0;
}

}  // namespace

extern "C" int UpdateFolderBaseMetadata(void)
try {
    // Reached when memory runs out or the shares cannot be listed; folders that could not be
    // marked still leave the step successful.
    if (UpdateCheckFolderBaseBackup() < 0) {
        VEMO_LOG("Fail to update folder base metadata");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

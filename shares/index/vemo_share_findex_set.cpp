// VEMOShareFindexSet: switches file indexing of a share on or off.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_ea.h"
#include "vemo_index.h"
#include "vemo_index_client.h"
#include "vemo_share.h"

namespace {

// Lets a unique_ptr hand the share record back to VEMOShareFree on every way out.
struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};

// The lengths 10 and 11 cover just the prefixes, so "/volumeUSB1/data" matches while
// "/volume1/data" does not.
bool OnExternalVolume(const char *szPath)
{
    return strncmp(szPath, "/volumeUSB", 10) == 0 || strncmp(szPath, "/volumeSATA", 11) == 0;
}

// With -f a missing file is no error, and the exit status is dropped, so callers do not learn of a
// failed removal.
void RemoveAll(const std::string &a, const std::string &b) { vemo::RunCommand({"/bin/rm", "-rf", a, b}); }

// A fresh, empty database made by sqlite3 from the shipped SQL script.
bool CreateDatabase(const std::string &dbPath)
{
    std::string script;
    if (!vemo::ReadWholeFile(VEMO_FINDEX_SQL, script)) {
        VEMO_LOG("Failed to read %s", VEMO_FINDEX_SQL);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    vemo::RunOptions opt;
    opt.input = &script;
    // Given only a database name, sqlite3 takes its statements from standard input, which is where
    // the script goes.
    const int status = vemo::RunCommand({VEMO_FINDEX_SQLITE3, dbPath}, opt);
    if (status != 0) {
        VEMO_LOG("%s %s failed (%d)", VEMO_FINDEX_SQLITE3, dbPath.c_str(), status);
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return false;
    }
    return true;
}

// The database made where only root can write (a folder of its own in
// /tmp), then copied to its place: sqlite3 writes by name, and a link put
// at the name in the share's folder is replaced, never written through.
bool CreateFreshDatabase(const std::string &dbPath)
{
    char work[] = "/tmp/findex.XXXXXX";
    if (!mkdtemp(work)) {
        VEMO_LOG("mkdtemp(%s) failed, errno=%d/%m", work, errno);
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return false;
    }
    const std::string name = VEMO_FINDEX_DB_NAME;
    const std::string built = std::string(work) + "/" + name;
    bool ok = CreateDatabase(built);
    if (ok) {
        std::string dbName;
        // Both folders are held open and the copy names its files relative to them; dbName
        // receives the last part of dbPath.
        vemo::UniqueFd from = vemo::DirOpenNoFollow(work), to = vemo::DirOpenParent(dbPath.c_str(), &dbName);
        if (!from.valid() || !to.valid() ||
            vemo::FileCopyAt(from.get(), name.c_str(), to.get(), dbName.c_str(), 0777) != 0) {
            VEMO_LOG("Failed to put the index database at %s, errno=%d/%m", dbPath.c_str(), errno);
            VEMO_SET_ERR(VLIBERR_OPEN);
            ok = false;
        }
    }
    // Reached after success and failure alike, so the work folder does not pile up in /tmp.
    vemo::RunCommand({"/bin/rm", "-rf", "--", work});
    return ok;
}

// The old database goes first, so a failure further on leaves the share without one. The results
// of the last two calls are ignored: 0 means the new database is in place, not that the daemon has
// answered.
int SwitchOn(const VEMOSHARE &share)
{
    std::string dbPath;
    if (!vemo::shares::ShareIndexFile(share.szPath, VEMO_FINDEX_DB_NAME, &dbPath)) return -1;
    vemo::EntryRemove(dbPath.c_str());
    // Cuts the stream name off: "/volume1/@eaDir/photo/NAME" gives "/volume1/@eaDir/photo".
    const std::string folder = dbPath.substr(0, dbPath.rfind('/'));
    // Any state but 1 has whatever stands at that name removed, contents included, before the
    // folder is made anew.
    if (VEMOShareCheckFolderState(folder.c_str()) != 1) {
        vemo::RunCommand({"/bin/rm", "-rf", folder});
        if (VEMOEAMkdir(1, folder.c_str()) != 0) return -1;
    }
    if (!CreateFreshDatabase(dbPath)) return -1;
    VEMOIndexFindexAdd(share.szPath, nullptr, VEMO_FINDEX_REINDEX);
    VEMOIndexFindexNotify(share.szName, VEMO_FINDEX_OP_START);
    return 0;
}

// The daemon is told to stop before its files are removed; they go even when it cannot be reached.
int SwitchOff(const VEMOSHARE &share)
{
    VEMOIndexFindexNotify(share.szName, VEMO_FINDEX_OP_STOP);
    std::string dbPath, queuePath;
    if (!vemo::shares::ShareIndexFile(share.szPath, VEMO_FINDEX_DB_NAME, &dbPath)) return -1;
    // sqlite3 keeps its rollback journal beside the database under this suffix, so the two are
    // removed together.
    RemoveAll(dbPath, dbPath + "-journal");
    if (!vemo::shares::ShareIndexFile(share.szPath, VEMO_FINDEX_QUEUE_NAME, &queuePath)) return -1;
    RemoveAll(queuePath, queuePath + ".tmp");
    return 0;
}

}  // namespace

// Only the value 1 switches indexing on; any other, such as 2 or -1, switches it off and removes
// the index files.
extern "C" int VEMOShareFindexSet(int blEnable, const char *szName)
try {
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!IndexSupportFileIndex()) {
        VEMO_SET_ERR(VLIBERR_INDEX_UNAVAILABLE);
        return -1;
    }
    VEMOSHARE *pRaw = nullptr;
    if (VEMOShareGet(szName, &pRaw) != 0) return -1;
    // Takes ownership straight after the lookup, before any further return.
    std::unique_ptr<VEMOSHARE, ShareDeleter> pShare(pRaw);
    if (OnExternalVolume(pShare->szPath)) {
        VEMO_LOG("Share [%s] on an external volume cannot be indexed", pShare->szName);
        return -1;
    }
    return blEnable == 1 ? SwitchOn(*pShare) : SwitchOff(*pShare);
}
VEMO_GUARD_END(-1)

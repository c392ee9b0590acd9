// VEMOShareSet: creates or changes a share, with the "share_set" plug-ins
// around the change and indexing switched to follow it.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_afp.h"
#include "vemo_ea.h"
#include "vemo_index.h"
#include "vemo_share_key.h"
#include "vemo_share_move.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"
#include "vlibc_unicode.h"

namespace {

// Lets SharePtr free a record through VEMOShareFree on each early return.
struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};
using SharePtr = std::unique_ptr<VEMOSHARE, ShareDeleter>;

// The on and off pair goes to VEMOShareFindexSet and the start and stop pair to
// VEMOIndexFindexNotify. The values are not interchangeable: on is 1, but start is 0.
constexpr int kFindexOn = 1;
constexpr int kFindexOff = 2;
constexpr int kNotifyStart = 0;
constexpr int kNotifyStop = 1;
constexpr int kMediaIndexShareMoved = 3;

// Names smb.conf keeps for its own sections, and the directory entries.
bool ReservedName(const char *szName)
{
    return strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0 || strcasecmp(szName, "global") == 0 ||
           strcasecmp(szName, "home") == 0 || strcasecmp(szName, "printers") == 0;
}

// Both low bits must be set: 3 and 7 count as locked, 1 and 2 do not.
bool Locked(int status) { return (status & 3) == 3; }

// 7. The names against the database.
bool NamesFree(VEMO_SHARE_DB *pShareDb, const char *szOldName, const char *szNewName)
{
    // Three cases are told apart. A new share needs a free name; a change under the same name
    // needs that share to exist; a rename needs both a free new name and an existing old one.
    vemo::ShareKey newKey, oldKey;
    if (!vemo::ShareKeyMake(szNewName, newKey, VEMO_HERE)) return false;
    if (newKey.len == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    const bool newThere = VEMOShareDBCheckExists(pShareDb, newKey.sz, newKey.len, nullptr, 0) == 1;
    // The comparison ignores case, so "Photo" to "photo" is a change of the same share and does
    // not collide with itself.
    if (szOldName && VLIBCUnicodeUTF8StrCaseCmp(szOldName, szNewName) == 0) {
        if (!newThere) VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
        return newThere;
    }
    if (newThere) {
        VEMO_SET_ERR(VLIBERR_SHARE_EXISTS);
        return false;
    }
    if (szOldName) {
        if (!vemo::ShareKeyMake(szOldName, oldKey, VEMO_HERE)) return false;
        if (VEMOShareDBCheckExists(pShareDb, oldKey.sz, oldKey.len, nullptr, 0) != 1) {
            VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
            return false;
        }
    }
    return true;
}

// smb.conf could not take a change that renamed the share's folder on its
// volume: the folder goes back to the path smb.conf still names.
void FolderBack(const char *szOldPath, const char *szNewPath)
{
    struct stat st;
    char szOldVol[64], szNewVol[64];
    // Nothing is done unless the old path is gone, the new one is a real folder and both lie on
    // the same volume. errno is tested right after the first EntryStat, before another call can
    // change it.
    if (strcmp(szOldPath, szNewPath) == 0 || vemo::EntryStat(szOldPath, &st) == 0 || errno != ENOENT ||
        vemo::EntryStat(szNewPath, &st) != 0 || !S_ISDIR(st.st_mode) ||
        VEMOShareNamePathGet(szOldPath, szOldVol, sizeof szOldVol) != 0 ||
        VEMOShareNamePathGet(szNewPath, szNewVol, sizeof szNewVol) != 0 || strcmp(szOldVol, szNewVol) != 0)
        return;
    // The caller should see why the change failed, not what the way back left in the error state,
    // so the state is saved and set again at the end.
    const int code = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
    const char *file = VLIBCErrorStateFile();
    if (vemo::EntryRename(szNewPath, szOldPath) != 0)
        VEMO_LOG("Failed to rename[%s]->[%s], errno=%m", szNewPath, szOldPath);
    else VEMOEARename(szNewPath, szOldPath, -1, nullptr);
    VLIBCErrorStateSet(code, file, line);
}

// smb.conf could not take a move to another volume: the old folder is
// still whole, so the copy at the new path goes, and the old record is put
// back (the database asks for a rebuild from smb.conf until a rewrite
// succeeds).
void MovedCopyBack(VEMO_SHARE_DB *pShareDb, const VEMOSHARE *pOld, const VEMOSHARE *pNew)
{
    const int code = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
    const char *file = VLIBCErrorStateFile();
    if (SHAREIRemoveDir(pNew->szPath, 0) < 0) VEMO_LOG("Failed to remove the dir which path=%s", pNew->szPath);
    // The record is stored under the new name by now, so that name is the key under which the old
    // record replaces it.
    if (pOld && (VEMOShareDBSet(pShareDb, pNew->szName, pOld) != 0 || VEMOShareDBDump(pShareDb) != 0))
        VEMO_LOG("Failed to restore share %s", pOld->szName);
    VLIBCErrorStateSet(code, file, line);
}

// 6 to 11: the change under the lock. 0, or -1.
int ChangeUnderLock(const char *szOldName, const VEMOSHARE *pOld, VEMOSHARE *pNew, const VEMO_COPY_OPTION *pOption)
{
    // The lock is taken before the database is opened and let go after it is closed, so the name
    // check, the change and the dump form one step for others who take this lock.
    vemo::LockBits lock(FILE_LOCK_SMB, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    VEMO_SHARE_DB *pShareDb = VEMOShareDBOpen();
    if (!pShareDb) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    int ret = -1;
    if (NamesFree(pShareDb, szOldName, pNew->szName)) {
        // Only the private copy from VEMOShareSet is changed; the caller's record stays as it was.
        pNew->status |= VEMOShareNameStatusGet(pNew->szName);
        if (!szOldName) {
            ret = ShareCreate(pShareDb, pNew);
            if (ret == 0 && VEMOShareDBDump(pShareDb) != 0) ret = -1;
        } else {
            // The old folder of a move to another volume goes only once
            // smb.conf names the new one.
            std::string movedFrom;
            ret = vemo::sharemove::ModifyShare(pShareDb, szOldName, pNew, pOption, &movedFrom);
            if (ret == 0 && VEMOShareDBDump(pShareDb) != 0) {
                ret = -1;
                // At most one of the two ways back takes effect. After a move to another volume
                // the old folder still exists, so FolderBack returns at once and MovedCopyBack
                // does the work.
                if (pOld) FolderBack(pOld->szPath, pNew->szPath);
                if (!movedFrom.empty()) MovedCopyBack(pShareDb, pOld, pNew);
                // Emptied so that the line below does not remove the old folder, which is the only
                // whole copy now.
                movedFrom.clear();
            }
            if (!movedFrom.empty()) vemo::sharemove::RemoveMovedSource(movedFrom.c_str(), pNew->szPath);
        }
        if (ret == 0) {
            // The change is already in the database and in smb.conf here, so a failure in these
            // follow-up steps is logged and does not turn the result into an error.
            if (!szOldName) {
                if (VEMOShareMapSet(pNew->szName, pNew, nullptr) != 0)
                    VEMO_LOG("Failed to set share right map: [%s], errno=0x%04X", pNew->szName, VLIBCErrorStateCode());
            } else {
                if (VEMOShareMapSet(szOldName, pNew, nullptr) != 0)
                    VEMO_LOG("Failed to set share right map: old name: %s, new name: %s, errno=0x%04X", szOldName,
                             pNew->szName, VLIBCErrorStateCode());
                if (afputil_time_machine_set(szOldName, pNew->szName) != 0)
                    VEMO_LOG("Failed to rename time machine share: old: %s, new name: %s, errno=0x%04X", szOldName,
                             pNew->szName, VLIBCErrorStateCode());
            }
        }
    }
    VEMOShareDBClose(pShareDb);
    if (lock.Release() != 0) VEMO_SET_ERR(VLIBERR_UNLOCK);
    return ret;
}

}  // namespace

// Checks the request, quiets indexing, runs the plug-ins around ChangeUnderLock and then brings
// indexing in line with the result. szOldName null means a new share. Once indexing has been
// touched there is no early return: each failure has to reach step 14, which undoes it.
extern "C" int VEMOShareSet(const char *szOldName, const VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption)
try {
    // 1. The request.
    if (!VEMO_ARG_OK(NULL != pShare, 0)) return -1;
    if (!pShare->szName || !BlVLIBIsShareName(pShare->szName)) {
        VEMO_LOG("Bad BlVLIBIsShareName with %s", pShare->szName ? pShare->szName : "");
        VEMO_SET_ERR(VLIBERR_BAD_SHARE_NAME);
        return -1;
    }
    // A share that already has a reserved name can be saved under exactly that name. "home" to
    // "home" passes, "home" to "Home" is refused because the spelling differs.
    if ((!szOldName || strcmp(szOldName, pShare->szName) != 0) && ReservedName(pShare->szName)) {
        VEMO_LOG("Bad BlVLIBIsShareName with %s", pShare->szName);
        VEMO_SET_ERR(VLIBERR_BAD_SHARE_NAME);
        return -1;
    }
    if (pShare->szComment && strchr(pShare->szComment, '"')) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A copy is worked on because the status bits are extended later, and the plug-ins get this
    // copy too.
    SharePtr pNew(VEMOShareAlloc(pShare));
    if (!pNew) return -1;

    // 2, 3. The old share and both volumes.
    SharePtr pOld;
    if (szOldName) {
        VEMOSHARE *pRaw = nullptr;
        if (VEMOShareGet(szOldName, &pRaw) != 0) {
            // The failed call may have left a record in pRaw, so it is freed before the return.
            VEMOShareFree(pRaw);
            return -1;
        }
        pOld.reset(pRaw);
        if (ShareSetVolumeCheck(pNew->szPath) != 1 || ShareSetVolumeCheck(pOld->szPath) != 1) return -1;
    }

    // 4. File indexing before the change.
    const bool wantIndex = pNew->status & VEMO_SHARE_STATUS_FILEINDEX;
    const bool hadIndex = pOld && (pOld->status & VEMO_SHARE_STATUS_FILEINDEX);
    bool undoOff = false, undoStop = false;
    // Asked only when indexing is newly wanted, and before anything is changed, so a full volume
    // can still be refused without undoing anything.
    if (wantIndex && !hadIndex) {
        const int room = VEMOIndexFindexIsSpaceEnough(pNew->szPath);
        if (room < 0) return -1;
        if (room == 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
    }
    // Exactly one of the two flags can be set. Indexing that is to end is switched off; indexing
    // that goes on is only stopped while the folder may move. Both use the old name, the one known
    // until the change is through.
    if (hadIndex && !wantIndex) {
        VEMOShareFindexSet(kFindexOff, szOldName);
        undoOff = true;
    }
    if (hadIndex && wantIndex && !Locked(pOld->status)) {
        VEMOIndexFindexNotify(szOldName, kNotifyStop);
        undoStop = true;
    }

    // 5. The plug-ins before.
    int ret = -1;
    // calloc leaves unset fields zero. If this or plugin_init fails, ret stays -1 and control
    // still goes down to step 14.
    auto *pRecord = static_cast<VEMO_SHARE_SET_PLUGIN *>(calloc(1, sizeof(VEMO_SHARE_SET_PLUGIN)));
    if (!pRecord) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else if (plugin_init("share", "share_set", pRecord) != 0) {
        VEMO_LOG("Fail to do plugin init" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        plugin_exit(pRecord);
    } else {
        pRecord->pOld = pOld.get();
        pRecord->pNew = pNew.get();
        // A failing plug-in is logged only; it cannot hold up the change.
        if (ShareSetPluginRun(PLUGIN_PRE, pRecord) < 0) VEMO_LOG("Fail to execute share plugin (PRE)");

        // 6 to 11.
        ret = ChangeUnderLock(szOldName, pOld.get(), pNew.get(), pOption);
        // The steps below may overwrite the error code, so the one from the change is kept and set
        // again once the plug-ins are closed.
        const int code = VLIBCErrorStateCode();

        // 12. After success only.
        if (ret == 0) {
            if (pOld && backup_s2s_watchedshare_update(pOld.get(), pNew.get()) != 0)
                VEMO_LOG("Failed to update S2S watched share. remove share:[%s], add share:[%s]", pOld->szName,
                         pNew->szName);
            const bool locked = Locked(pNew->status);
            // Newly wanted indexing is switched on, and indexing stopped in step 4 starts again
            // under the new name. A locked share gets neither.
            if (wantIndex && !hadIndex && !locked) VEMOShareFindexSet(kFindexOn, pNew->szName);
            if (wantIndex && hadIndex && !locked) VEMOIndexFindexNotify(pNew->szName, kNotifyStart);
            // Runs only when the bit is newly set: a share that had it before keeps the
            // permissions it has.
            if ((pNew->status & VEMO_SHARE_STATUS_EDIT_ACL) && !(pOld && (pOld->status & VEMO_SHARE_STATUS_EDIT_ACL)))
                VLIBCProcExec("/usr/vemo/bin/vemoacltool", "-set-share-default-perm", pNew->szPath, nullptr);
            // A new path on the same volume adds nothing here; only a move between volumes is
            // announced to the media index.
            if (pOld && (pNew->status & VEMO_SHARE_STATUS_MEDIAINDEX) && strcmp(pOld->szPath, pNew->szPath) != 0) {
                char szOldVol[64], szNewVol[64];
                if (VEMOShareNamePathGet(pOld->szPath, szOldVol, sizeof szOldVol) != 0 ||
                    VEMOShareNamePathGet(pNew->szPath, szNewVol, sizeof szNewVol) != 0)
                    VEMO_LOG("Illegal path old:[%s], new:[%s]", pOld->szPath, pNew->szPath);
                else if (strcmp(szOldVol, szNewVol) != 0) VEMOIndexAdd(pNew->szPath, nullptr, kMediaIndexShareMoved);
            }
        }

        // 13. The plug-ins after.
        pRecord->result = ret;
        if (ShareSetPluginRun(PLUGIN_POST, pRecord) < 0) VEMO_LOG("Fail to execute share plugin (POST)");
        if (plugin_exit(pRecord) != 0) VEMO_LOG("Fail to do plugin exit" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        VLIBCErrorStateSetCode(code);
    }
    free(pRecord);

    // 14. Indexing back as it was after a failure.
    if (ret != 0) {
        // The undo calls may set codes of their own; the caller gets the one that made the change
        // fail.
        const int code = VLIBCErrorStateCode();
        if (undoOff) VEMOShareFindexSet(kFindexOn, szOldName);
        if (undoStop) VEMOIndexFindexNotify(szOldName, kNotifyStart);
        VLIBCErrorStateSetCode(code);
    }
    return ret;
}
VEMO_GUARD_END(-1)

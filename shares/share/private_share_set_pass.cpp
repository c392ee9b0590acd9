// The steps of a share set (vemo_share_set_pass.h): the request, the volumes,
// indexing and the plug-ins around the change, and the change itself for
// one share or for many under one hold of the lock.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_afp_time_machine.h"
#include "vemo_ea.h"
#include "vemo_index.h"
#include "vemo_share_info_reads.h"
#include "vemo_share_key.h"
#include "vemo_share_map.h"
#include "vemo_share_move.h"
#include "vemo_share_set_pass.h"
#include "vemo_volume.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"
#include "vlibc_unicode.h"

namespace vemo {

namespace {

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

bool Locked(int status) { return (status & 3) == 3; }

// The names against the database.
bool NamesFree(VEMO_SHARE_DB *pShareDb, const char *szOldName, const char *szNewName)
{
    vemo::ShareKey newKey, oldKey;
    if (!vemo::ShareKeyMake(szNewName, newKey, VEMO_HERE)) return false;
    if (newKey.len == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    const bool newThere = VEMOShareDBCheckExists(pShareDb, newKey.sz, newKey.len, nullptr, 0) == 1;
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
    if (strcmp(szOldPath, szNewPath) == 0 || vemo::EntryStat(szOldPath, &st) == 0 || errno != ENOENT ||
        vemo::EntryStat(szNewPath, &st) != 0 || !S_ISDIR(st.st_mode) ||
        VEMOShareNamePathGet(szOldPath, szOldVol, sizeof szOldVol) != 0 ||
        VEMOShareNamePathGet(szNewPath, szNewVol, sizeof szNewVol) != 0 || strcmp(szOldVol, szNewVol) != 0)
        return;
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
    if (pOld && (VEMOShareDBSet(pShareDb, pNew->szName, pOld) != 0 || VEMOShareDBDump(pShareDb) != 0))
        VEMO_LOG("Failed to restore share %s", pOld->szName);
    VLIBCErrorStateSet(code, file, line);
}

// One record stored: made anew or changed. 0, or -1.
int StoreOne(VEMO_SHARE_DB *pShareDb, ShareSetChange &c)
{
    if (!NamesFree(pShareDb, c.OldName(), c.pNew->szName)) return -1;
    c.pNew->status |= VEMOShareNameStatusGet(c.pNew->szName);
    if (c.create) return ShareCreate(pShareDb, c.pNew.get());
    // The old folder of a move to another volume goes only once smb.conf
    // names the new one.
    return vemo::sharemove::ModifyShare(pShareDb, c.oldName.c_str(), c.pNew.get(), c.pOption, &c.movedFrom);
}

// The share map and the Time Machine share follow a stored change.
void Follow(const ShareSetChange &c, const SmbConfSections *pConf)
{
    VEMOSHARE *pNew = c.pNew.get();
    if (c.create) {
        if (ShareMapSetFrom(pNew->szName, pNew, nullptr, pConf, true) != 0)
            VEMO_LOG("Failed to set share right map: [%s], errno=0x%04X", pNew->szName, VLIBCErrorStateCode());
        return;
    }
    const char *szOldName = c.oldName.c_str();
    if (ShareMapSetFrom(szOldName, pNew, nullptr, pConf, true) != 0)
        VEMO_LOG("Failed to set share right map: old name: %s, new name: %s, errno=0x%04X", szOldName, pNew->szName,
                 VLIBCErrorStateCode());
    if (afputil_time_machine_set(szOldName, pNew->szName) != 0)
        VEMO_LOG("Failed to rename time machine share: old: %s, new name: %s, errno=0x%04X", szOldName, pNew->szName,
                 VLIBCErrorStateCode());
}

}  // namespace

bool ShareSetRequest(ShareSetChange &change, const VEMOSHARE *pShare)
{
    if (!pShare->szName || !BlVLIBIsShareName(pShare->szName)) {
        VEMO_LOG("Bad BlVLIBIsShareName with %s", pShare->szName ? pShare->szName : "");
        VEMO_SET_ERR(VLIBERR_BAD_SHARE_NAME);
        return false;
    }
    if ((change.create || strcmp(change.oldName.c_str(), pShare->szName) != 0) && ReservedName(pShare->szName)) {
        VEMO_LOG("Bad BlVLIBIsShareName with %s", pShare->szName);
        VEMO_SET_ERR(VLIBERR_BAD_SHARE_NAME);
        return false;
    }
    if (pShare->szComment && strchr(pShare->szComment, '"')) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    change.pNew.reset(VEMOShareAlloc(pShare));
    return change.pNew != nullptr;
}

bool ShareVolumeChecks::Usable(const char *szPath)
{
    // The root of an internal volume: the path's first component.
    VOLUME_NUM num = {0, 0};
    std::string root;
    if (szPath && szPath[0] == '/' && szPath[1] && szPath[1] != '/' && volume_path_num_parse(szPath, &num) == 1 &&
        (num.volType == VOLUME_TYPE_INTERNAL || num.volType == VOLUME_TYPE_INTERNAL_X)) {
        const char *end = strchr(szPath + 1, '/');
        root.assign(szPath, end ? static_cast<size_t>(end - szPath) : strlen(szPath));
        for (const std::string &known : usable_)
            if (known == root) return true;
    }
    if (ShareSetVolumeCheck(szPath) != 1) return false;
    if (!root.empty()) usable_.push_back(root);
    return true;
}

bool ShareSetVolumes(const ShareSetChange &change, ShareVolumeChecks *checks)
{
    if (checks) return checks->Usable(change.pNew->szPath) && checks->Usable(change.pOld->szPath);
    return ShareSetVolumeCheck(change.pNew->szPath) == 1 && ShareSetVolumeCheck(change.pOld->szPath) == 1;
}

bool ShareSetBefore(ShareSetChange &c)
{
    // File indexing before the change.
    const VEMOSHARE *pOld = c.pOld.get();
    const char *szOldName = c.OldName();
    c.wantIndex = c.pNew->status & VEMO_SHARE_STATUS_FILEINDEX;
    c.hadIndex = pOld && (pOld->status & VEMO_SHARE_STATUS_FILEINDEX);
    if (c.wantIndex && !c.hadIndex) {
        const int room = VEMOIndexFindexIsSpaceEnough(c.pNew->szPath);
        if (room < 0) return false;
        if (room == 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return false;
        }
    }
    if (c.hadIndex && !c.wantIndex) {
        VEMOShareFindexSet(kFindexOff, szOldName);
        c.undoOff = true;
    }
    if (c.hadIndex && c.wantIndex && !Locked(pOld->status)) {
        VEMOIndexFindexNotify(szOldName, kNotifyStop);
        c.undoStop = true;
    }

    // The plug-ins before.
    auto *pRecord = static_cast<VEMO_SHARE_SET_PLUGIN *>(calloc(1, sizeof(VEMO_SHARE_SET_PLUGIN)));
    if (!pRecord) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    if (plugin_init("share", "share_set", pRecord) != 0) {
        VEMO_LOG_ERRSTATE("Fail to do plugin init");
        plugin_exit(pRecord);
        free(pRecord);
        return false;
    }
    pRecord->pOld = c.pOld.get();
    pRecord->pNew = c.pNew.get();
    c.pRecord = pRecord;
    if (ShareSetPluginRun(PLUGIN_PRE, pRecord) < 0) VEMO_LOG("Fail to execute share plugin (PRE)");
    return true;
}

size_t ShareSetStore(std::vector<ShareSetChange *> &changes)
{
    for (ShareSetChange *c : changes) c->ret = -1;
    size_t failed = changes.size(), stored = 0;
    vemo::LockBits lock(FILE_LOCK_SMB, FILE_LOCK_EXCLUSIVE, 5);
    VEMO_SHARE_DB *pShareDb = nullptr;
    if (!lock.held()) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        failed = 0;
    } else if (!(pShareDb = VEMOShareDBOpen())) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        failed = 0;
    } else {
        // The records in turn, until the first that fails; with
        // many changes the settings keys each reads (and each follow-up
        // reads) are read once.
        std::unique_ptr<ShareInfoReadsOnce> once;
        if (changes.size() > 1) once = std::make_unique<ShareInfoReadsOnce>();
        for (; stored < changes.size(); stored++)
            if (StoreOne(pShareDb, *changes[stored]) != 0) break;
        failed = stored;
        // smb.conf once for all of them.
        if (stored > 0 && VEMOShareDBDump(pShareDb) != 0) {
            for (size_t i = 0; i < stored; i++) {
                ShareSetChange &c = *changes[i];
                if (c.create) continue;
                FolderBack(c.pOld->szPath, c.pNew->szPath);
                if (!c.movedFrom.empty()) MovedCopyBack(pShareDb, c.pOld.get(), c.pNew.get());
                c.movedFrom.clear();
            }
            failed = 0;
            stored = 0;
        }
        for (size_t i = 0; i < stored; i++)
            if (!changes[i]->movedFrom.empty())
                vemo::sharemove::RemoveMovedSource(changes[i]->movedFrom.c_str(), changes[i]->pNew->szPath);
        for (size_t i = 0; i < stored; i++) changes[i]->ret = 0;
        // With many changes the sections of smb.conf are read once.
        SmbConfSections conf(VEMO_SHARE_SMB_CONF);
        for (size_t i = 0; i < stored; i++) Follow(*changes[i], stored > 1 ? &conf : nullptr);
        once.reset();
        VEMOShareDBClose(pShareDb);
        if (lock.Release() != 0) VEMO_SET_ERR(VLIBERR_UNLOCK);
    }
    const int code = VLIBCErrorStateCode();
    for (ShareSetChange *c : changes) c->code = code;
    return failed;
}

void ShareSetFinish(ShareSetChange &c)
{
    VEMOSHARE *pOld = c.pOld.get(), *pNew = c.pNew.get();
    const char *szOldName = c.OldName();
    if (c.pRecord) {
        // What a stored change brings along: the backup watch, indexing, the
        // default permissions and the media index.
        if (c.ret == 0) {
            if (pOld && backup_s2s_watchedshare_update(pOld, pNew) != 0)
                VEMO_LOG("Failed to update S2S watched share. remove share:[%s], add share:[%s]", pOld->szName,
                         pNew->szName);
            const bool locked = Locked(pNew->status);
            if (c.wantIndex && !c.hadIndex && !locked) VEMOShareFindexSet(kFindexOn, pNew->szName);
            if (c.wantIndex && c.hadIndex && !locked) VEMOIndexFindexNotify(pNew->szName, kNotifyStart);
            if ((pNew->status & VEMO_SHARE_STATUS_EDIT_ACL) && !(pOld && (pOld->status & VEMO_SHARE_STATUS_EDIT_ACL)))
                VLIBCProcExec("/usr/vemo/bin/vemoacltool", "-set-share-default-perm", pNew->szPath, nullptr);
            if (pOld && (pNew->status & VEMO_SHARE_STATUS_MEDIAINDEX) && strcmp(pOld->szPath, pNew->szPath) != 0) {
                char szOldVol[64], szNewVol[64];
                if (VEMOShareNamePathGet(pOld->szPath, szOldVol, sizeof szOldVol) != 0 ||
                    VEMOShareNamePathGet(pNew->szPath, szNewVol, sizeof szNewVol) != 0)
                    VEMO_LOG("Illegal path old:[%s], new:[%s]", pOld->szPath, pNew->szPath);
                else if (strcmp(szOldVol, szNewVol) != 0) VEMOIndexAdd(pNew->szPath, nullptr, kMediaIndexShareMoved);
            }
        }

        // The plug-ins after.
        c.pRecord->result = c.ret;
        if (ShareSetPluginRun(PLUGIN_POST, c.pRecord) < 0) VEMO_LOG("Fail to execute share plugin (POST)");
        if (plugin_exit(c.pRecord) != 0) VEMO_LOG_ERRSTATE("Fail to do plugin exit");
        VLIBCErrorStateSetCode(c.code);
        free(c.pRecord);
        c.pRecord = nullptr;
    }

    // Indexing back as it was after a failure.
    if (c.ret != 0) {
        const int code = VLIBCErrorStateCode();
        if (c.undoOff) VEMOShareFindexSet(kFindexOn, szOldName);
        if (c.undoStop) VEMOIndexFindexNotify(szOldName, kNotifyStart);
        VLIBCErrorStateSetCode(code);
    }
}

}  // namespace vemo

// VEMOShareDelete: removes shares in one pass, a result code per share, with
// the "share_delete" plug-ins around the deletion.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_afp_time_machine.h"
#include "vemo_fs_info.h"
#include "vemo_index.h"
#include "vemo_nfs.h"
#include "vemo_service_link.h"
#include "vemo_share_enc.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"
#include "vlibc_mresult.h"
#include "vlibc_proc.h"

namespace {

constexpr int kFsMaskIsoRemote = 416;  // cifs, iso9660, udf
constexpr int kNotifyStop = 1;
constexpr int kMediaFolderRemoved = 2;
constexpr int kKeepFolder = 0x1;
constexpr int kCopyDestSize = 492;
constexpr int kServiceSurveillance = 9;

struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};

// One requested share: its record from the database, or a zeroed record
// holding only the name and an empty path when it is not there.
struct Item {
    std::string name;
    std::unique_ptr<VEMOSHARE, ShareDeleter> record;
    VEMOSHARE placeholder{};
    std::string staged;  // where remove-data moved the folder
    VEMOSHARE *Share() { return record ? record.get() : &placeholder; }
};

bool Encrypted(const VEMOSHARE &share) { return share.status & VEMO_SHARE_STATUS_ENCRYPTED; }

bool StartsWith(const char *szText, const char *szPrefix) { return strncmp(szText, szPrefix, strlen(szPrefix)) == 0; }

// Every name looked up under the shared lock. The number found, or -1.
int LookUp(std::vector<Item> &items, MResult *pResult)
{
    vemo::LockBits lock(FILE_LOCK_SMB, FILE_LOCK_SHARED, 5);
    if (!lock.held()) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    VEMO_SHARE_DB *pShareDb = VEMOShareDBOpen();
    if (!pShareDb) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    int found = 0, ret = 0;
    for (size_t i = 0; i < items.size() && ret == 0; i++) {
        Item &item = items[i];
        item.placeholder.szName = item.name.data();
        item.placeholder.szPath = item.placeholder.szName + item.name.size();  // ""
        int code = 0;
        if (item.name.empty()) {
            code = VLIBERR_BAD_PARAMETER;
        } else {
            VEMOSHARE *pRaw = nullptr;
            if (VEMOShareDBGet(pShareDb, item.name.c_str(), &pRaw) == 0) {
                item.record.reset(pRaw);
                found++;
                continue;
            }
            VEMOShareFree(pRaw);
            VEMO_LOG("Fail to get share info");
            code = VLIBCErrorStateCode();
        }
        if (VLIBCMResultSetCoreError(pResult, static_cast<unsigned>(i), code) != 0) {
            VEMO_LOG_PRI(LOG_DEBUG, "VLIBCMResultSetCoreError fail");
            ret = -1;
        }
    }
    VEMOShareDBClose(pShareDb);
    const int code = VLIBCErrorStateCode();
    if (lock.Release() != 0) {
        VEMO_SET_ERR(VLIBERR_UNLOCK);
        return -1;
    }
    VLIBCErrorStateSetCode(code);
    return ret < 0 ? -1 : found;
}

// A copy destination of a box with the capability; false when it cannot
// be read.
bool ReadCopyDest(const char *szCap, int kind, const char *szWhat, std::string &dest)
{
    if (!VLIBCConfSupportCheck(szCap)) return true;
    char szBuf[kCopyDestSize] = "";
    if (USBCopyGetDestFolder(kind, szBuf, sizeof szBuf) != 0) {
        VEMO_LOG("Failed to get %s destination folder", szWhat);
        return false;
    }
    dest = szBuf;
    return true;
}

// 9.12. The anonymous FTP root no longer names the share.
void ClearFtpRoot(const char *szName)
{
    // Read and written back under the lock of /etc/vemoinfo.conf (inside
    // the smb.conf lock), so that no other writer's change falls between.
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_LOG_PRI(LOG_WARNING, "Failed to clean ftpanonymousroot of /etc/vemoinfo.conf");
        return;
    }
    char szValue[kCopyDestSize] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "ftpanonymousroot", szValue, sizeof szValue, 0) <= 0 ||
        strcasecmp(szValue, szName) != 0)
        return;
    if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "ftpanonymousroot", "", "%s=\"%s\"\n") < 0)
        VEMO_LOG_PRI(LOG_WARNING, "Failed to clean ftpanonymousroot of /etc/vemoinfo.conf");
    char szChroot[16] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "ftpanonymouschroot", szChroot, sizeof szChroot, 0) > 0 &&
        strcmp(szChroot, "yes") == 0 &&
        VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "ftpanonymouschroot", "no", "%s=\"%s\"\n") < 0)
        VEMO_LOG("Failed to set ftpanonymouschroot of /etc/vemoinfo.conf");
}

// 9.13. The service link of a built-in service's share.
void RemoveServiceLink(const char *szName)
{
    const int id = service_id_get(szName);
    if (id <= 0) return;
    VEMO_LOG("Start to del %s with id %d", szName, id);
    if (VEMOServiceLinkRemove(id) != 0) VEMO_LOG("Failed to delete %s with service id: %d", szName, id);
    if (id == kServiceSurveillance && vemo::RunCommand({"/bin/sh", "-c", "/usr/vemo/bin/cmevent -b &"}) != 0)
        VEMO_LOG("Failed to delete Surveillance DB entries of event");
}

struct DeletePass {
    std::vector<Item> &items;
    MResult *&pResult;
    int blRemoveData;
    std::string sdDest, usbDest;
    bool sdDeleted = false, usbDeleted = false;
    std::vector<std::string> staged;
};

// One share, under the exclusive lock. True when it was deleted.
bool DeleteOne(DeletePass &pass, size_t idx, VEMO_SHARE_DB *pShareDb, bool mapExists, bool nfs)
{
    Item &item = pass.items[idx];
    VEMOSHARE &share = *item.record;
    const char *szName = share.szName;
    const char *szPath = share.szPath;
    const unsigned i = static_cast<unsigned>(idx);

    // Disc images and remote folders mounted in the share.
    const int mounted = fs_has_mount_point(szPath);
    if (mounted < 0) VEMO_LOG_ERRSTATE("Fail to check VEMOFSHasMountPoint(%s)", szPath);
    if (mounted == 1 && !Encrypted(share) && fs_iso_remote_unmount(szPath, kFsMaskIsoRemote, 1) != 0) {
        VEMO_LOG("Fail to delete share (%s, %s), because fail to unmount iso/remote mount points", szName, szPath);
        VLIBCMResultSetCoreError(pass.pResult, i, VLIBERR_UNMOUNT_SHARE);
        return false;
    }
    // Indexing stopped, the share map entry of an external disk removed, a
    // copy destination among the deleted noted, the media index told.
    if (share.status & VEMO_SHARE_STATUS_FILEINDEX) VEMOIndexFindexNotify(szName, kNotifyStop);
    if (mapExists && (StartsWith(szPath, "/volumeUSB") || StartsWith(szPath, "/volumeSATA")))
        VLIBCFileRemoveSection(VEMO_SHARE_MAP_PATH, szName);
    if (!pass.sdDest.empty() && pass.sdDest == szName) pass.sdDeleted = true;
    if (!pass.usbDest.empty() && pass.usbDest == szName) pass.usbDeleted = true;
    VEMOIndexFolderAdd(szPath, kMediaFolderRemoved);

    // The encryption taken apart; nothing is removed through a view
    // that is still mounted.
    if (Encrypted(share)) {
        VEMO_SHARE_ENC_REQUEST req{};
        snprintf(req.name, sizeof req.name, "%s", szName);
        req.share = &share;
        if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_REMOVE, &req) != 0) {
            VEMO_LOG("Fail to delete share (%s, %s), because its encryption cannot be removed", szName, szPath);
            VLIBCMResultSetCoreError(pass.pResult, i, VLIBERR_UNMOUNT_SHARE);
            return false;
        }
    }

    // The data moved aside, or kept.
    if (pass.blRemoveData == 1) {
        char szStaged[4095] = "";
        if (VEMOShareMove2Tmp(szPath, szStaged, sizeof szStaged) != 0) {
            VEMO_LOG_PRI(LOG_WARNING, "VEMOShareMove2Tmp() failed; szPath == [%s]", szPath);
            VLIBCMResultSetCoreError(pass.pResult, i, VLIBCErrorStateCode());
            return false;
        }
        item.staged = szStaged;
        pass.staged.push_back(szStaged);
    } else if (SHAREIRemoveDir(szPath, kKeepFolder) < 0) {
        VEMO_LOG_PRI(LOG_WARNING, "SHAREIRemoveDir() failed; szPath == [%s]", szPath);
    }

    // The record.
    if (VEMOShareDBDelete(pShareDb, szName) != 0 && VLIBCErrorStateCode() != VLIBERR_NOT_FOUND)
        VEMO_LOG_PRI(LOG_WARNING, "Failed to delete the share: %s", szName);
    VLIBCMResultSetCoreError(pass.pResult, i, 0);

    // Every setting that names the share.
    if (afputil_time_machine_del(szName) != 0) VEMO_LOG("Failed to remove time machine share: %s", szName);
    if (nfs && nfs_rule_delete("/etc/exports", szPath) != 0)
        VEMO_LOG_PRI(LOG_WARNING, "Failed to remove the rule of path: %s", szPath);
    if (backup_s2s_watchedshare_delete(&share) != 0)
        VEMO_LOG("Failed to delete S2S watched-share. shareName:[%s]", szName);
    ClearFtpRoot(szName);
    RemoveServiceLink(szName);
    return true;
}

// A copy destination that was deleted moves to the default.
bool ResetCopyDest(DeletePass &pass, bool deleted, int kind, const std::string &dest)
{
    if (!deleted || USBCopyResetShareFolder(kind, dest.c_str(), dest.c_str()) >= 1) return true;
    VEMO_LOG("Failed to reset share folder: %s", dest.c_str());
    if (VLIBCMResultSetPluginError(pass.pResult) != 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "VLIBCMResultSetPluginError fail");
        return false;
    }
    return true;
}

// smb.conf could not be written: nothing of the pass stays done that
// can be undone, and the database is marked for a rebuild from smb.conf.
void UndoPass(DeletePass &pass, VEMO_SHARE_DB *pShareDb)
{
    const int code = VLIBCErrorStateCode();
    for (size_t i = 0; i < pass.items.size(); i++) {
        Item &item = pass.items[i];
        if (!item.staged.empty() && vemo::EntryRename(item.staged.c_str(), item.record->szPath) != 0)
            VEMO_LOG("Failed to move %s back to %s. errno=%d/%m", item.staged.c_str(), item.record->szPath, errno);
        VLIBCMResultSetCoreError(pass.pResult, static_cast<unsigned>(i), VLIBERR_STEP_FAILED);
    }
    pass.staged.clear();
    if (VLIBCBdbConfSyncTimeSet(pShareDb->pDb, 0) < 0) VEMO_LOG("Failed to mark the share database for a rebuild");
    VLIBCErrorStateSetCode(code);
}

// The deletion, under the exclusive hold: every share found, the settings
// that name them, the database and smb.conf; the staged folders removed in
// the background. 0, or -1.
int DeletePassRun(DeletePass &pass)
{
    std::vector<std::string> remove = {"/bin/rm", "-rf"};

    // Capabilities and copy destinations.
    const bool nfs = VLIBCConfSupportCheck("supportNFS");
    if (!ReadCopyDest("sdcopy", VEMO_USBCOPY_SD, "SDCopy", pass.sdDest) ||
        !ReadCopyDest("usbcopy", VEMO_USBCOPY_USB, "USBCopy", pass.usbDest))
        return -1;

    // The exclusive hold.
    vemo::LockBits lock(FILE_LOCK_SMB, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_LOG("Cannot lock smb.conf.");
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    VEMO_SHARE_DB *pShareDb = VEMOShareDBOpen();
    if (!pShareDb) {
        VEMO_LOG("Connot open the database.");
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    struct stat mapSt;
    const bool mapExists = vemo::EntryStat(VEMO_SHARE_MAP_PATH, &mapSt) == 0;
    VLIBCErrorStateSetCode(0);

    // Every share that was found deleted in turn.
    int deleted = 0;
    for (size_t i = 0; i < pass.items.size(); i++) {
        if (pass.pResult->coreErrors[i] != VLIBERR_STEP_FAILED || !pass.items[i].record) continue;
        if (DeleteOne(pass, i, pShareDb, mapExists, nfs)) deleted++;
    }
    int ret = 0;
    if (deleted == 0) {
        if (VLIBCErrorStateCode() == 0) VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
        ret = -1;
    }

    // Copy destinations reset and the database written; a failed write
    // undoes the pass.
    if (ret == 0 && (!ResetCopyDest(pass, pass.sdDeleted, VEMO_USBCOPY_SD, pass.sdDest) ||
                     !ResetCopyDest(pass, pass.usbDeleted, VEMO_USBCOPY_USB, pass.usbDest)))
        ret = -1;
    if (ret == 0 && VEMOShareDBDump(pShareDb) != 0) {
        UndoPass(pass, pShareDb);
        ret = -1;
    }

    // The database closed and the exclusive hold released.
    VEMOShareDBClose(pShareDb);
    if (lock.Release() != 0) {
        VEMO_SET_ERR(VLIBERR_UNLOCK);
        ret = -1;
    }
    if (ret != 0) return -1;

    // The staged folders go in the background.
    if (!pass.staged.empty()) {
        remove.insert(remove.end(), pass.staged.begin(), pass.staged.end());
        std::vector<char *> argv;
        for (auto &s : remove) argv.push_back(s.data());
        argv.push_back(nullptr);
        if (VLIBCProcExecv("/bin/rm", argv.data(), 0) < 0) {
            VEMO_LOG("Remove shares failed. errno=%d/%m", errno);
            VEMO_SET_ERR(VLIBERR_REMOVE);
            VLIBCMResultSetPluginError(pass.pResult);
        }
    }

    // 0 when the plug-ins succeeded and at least one share was deleted.
    if (!VLIBCMResultPluginSuccess(pass.pResult)) return -1;
    for (size_t i = 0; i < pass.items.size(); i++)
        if (pass.pResult->coreErrors[i] == 0) return 0;
    return -1;
}

}  // namespace

extern "C" int VEMOShareDelete(const char **rgszNames, int nShares, int blRemoveData, struct MResult **ppMResult)
try {
    // The arguments, and a result per share that starts as failed.
    if (!VEMO_ARG_OK(0 <= nShares && NULL != rgszNames && NULL != ppMResult && NULL != *ppMResult, 0)) return -1;
    if (nShares == 0) return 0;
    MResult *pResult = VLIBCMResultInit(*ppMResult, static_cast<unsigned>(nShares), VLIBERR_STEP_FAILED);
    if (!pResult) return -1;
    *ppMResult = pResult;

    // Every name looked up.
    std::vector<Item> items(static_cast<size_t>(nShares));
    for (int i = 0; i < nShares; i++) items[i].name = rgszNames[i] ? rgszNames[i] : "";
    const int found = LookUp(items, pResult);
    if (found <= 0) return -1;

    // The plug-ins' record of the deletion.
    std::vector<VEMOSHARE *> shares;
    for (auto &item : items) shares.push_back(item.Share());
    auto *pRecord = static_cast<VEMO_SHARE_DELETE_PLUGIN *>(calloc(1, sizeof(VEMO_SHARE_DELETE_PLUGIN)));
    if (!pRecord) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<VEMO_SHARE_DELETE_PLUGIN, decltype(&free)> record(pRecord, &free);
    pRecord->pCoreErrors = VLIBCMResultCoreErrorsGet(pResult);
    if (!pRecord->pCoreErrors) {
        VEMO_LOG("VLIBCMResultCoreErrorsGet fail");
        return -1;
    }
    if (plugin_init("share", "share_delete", pRecord) != 0) {
        VEMO_LOG_ERRSTATE("Fail to do plugin init");
        plugin_exit(pRecord);
        return -1;
    }
    pRecord->nShares = nShares;
    pRecord->rgShares = shares.data();
    pRecord->blRemoveData = blRemoveData;

    // The plug-ins before.
    if (ShareDeletePluginRun(PLUGIN_PRE, pRecord) < 0) VEMO_LOG("Fail to execute share plugin (PRE)");

    // The deletion pass.
    DeletePass pass{items, pResult, blRemoveData, {}, {}, false, false, {}};
    const int ret = DeletePassRun(pass);

    // The plug-ins after, with the pass's result; the pass's error state
    // is the one returned.
    const int code = VLIBCErrorStateCode();
    pRecord->result = ret;
    if (ShareDeletePluginRun(PLUGIN_POST, pRecord) < 0) VEMO_LOG("Fail to execute share plugin (POST)");
    if (plugin_exit(pRecord) != 0) VEMO_LOG_ERRSTATE("Fail to do plugin exit");
    VLIBCErrorStateSetCode(code);
    return ret;
}
VEMO_GUARD_END(-1)

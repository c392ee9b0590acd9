// ShareModify: changes a stored share: its data (moved, staged, renamed,
// encrypted or decrypted), its record and every setting that names it.
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <cstddef>
#include <memory>
#include <string>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_fs_info.h"
#include "vemo_nfs.h"
#include "vemo_service_link.h"
#include "vemo_share_enc.h"
#include "vemo_share_info_reads.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"
#include "vemo_share_move.h"

namespace {

// Changes a stored share in stages: it reads the old record, prepares an encryption, places the
// data, stores the new record and then updates the settings, links and keys that follow it.
// ModifyShare does the work, ShareModify is its C entry, and the Follow helpers each carry one
// setting over to the new name. Storing the new record is the dividing line: a failure before it
// goes through restore() once something has been changed, while a failure after it leaves the new
// record standing and rewrites smb.conf from the database.
struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};
using SharePtr = std::unique_ptr<VEMOSHARE, ShareDeleter>;

// Copy modes of VEMOShareMove.
constexpr int kMoveStageToTmp = 1;
// Moves the encrypted lower folder in a single call, with no PlaceStaged step after it.
constexpr int kMoveThroughTmp = 3;
// Clears a staged copy that PlaceStaged could not put in place.
constexpr int kMoveRemoveStaged = 4;
// Fills a newly encrypted share from the plain folder that was renamed aside.
constexpr int kMoveDirect = 8;

constexpr int kValueSize = 492;

// A key of /etc/vemoinfo.conf; nothing when absent or empty, -1 on a read
// failure.
int ReadInfoKey(const char *szKey, char *szValue, size_t cbValue)
{
    szValue[0] = '\0';
    const int r = vemo::ShareInfoKeyGet(VLIBC_INFO_CONF, szKey, szValue, cbValue);
    if (r < 0) return -1;
    return r > 0 ? 1 : 0;
}

// The copy destination of a kind follows the renamed share.
bool FollowCopyDest(const char *szCap, const char *szKey, int kind, const char *szOldName, const VEMOSHARE &share,
                    const char *szWhat)
{
    // Without support for this kind of copy there is no destination to follow, which counts as
    // success.
    if (!vemo::ShareInfoSupportCheck(szCap)) return true;
    char szValue[kValueSize];
    const int r = ReadInfoKey(szKey, szValue, sizeof szValue);
    // Only a destination that names the old share exactly is rewritten; a missing key or another
    // share's name is left alone and is no failure.
    if (r < 0 || (r == 1 && strcmp(szValue, szOldName) == 0 && USBCopySetDestFolder(kind, &share) != 0)) {
        VEMO_LOG("Failed to get %s destination folder", szWhat);
        return false;
    }
    return true;
}

// The settings below are read and written back under the lock of
// /etc/vemoinfo.conf, so that no other writer's change falls between; it is
// taken inside the smb.conf lock, as the copy destinations take it.
bool FollowFtpRoot(const char *szOldName, const char *szNewName)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_LOG("VLIBCFileGetKeyValue failed!! vemoerr=[0x%04X]", VLIBCErrorStateCode());
        return false;
    }
    char szValue[kValueSize];
    const int r = ReadInfoKey("ftpanonymousroot", szValue, sizeof szValue);
    if (r < 0) {
        VEMO_LOG("VLIBCFileGetKeyValue failed!! vemoerr=[0x%04X]", VLIBCErrorStateCode());
        return false;
    }
    // The case of the name is ignored here, unlike for the copy destinations: a stored "Docs" also
    // follows a rename of "docs".
    if (r == 1 && strcasecmp(szValue, szOldName) == 0 &&
        VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "ftpanonymousroot", szNewName, "%s=\"%s\"\n") < 0) {
        VEMO_LOG("VLIBCFileGetKeyValue failed!! vemoerr=[0x%04X]", VLIBCErrorStateCode());
        return false;
    }
    return true;
}

// Carries the default share over to the new name. Problems are only logged, so they do not fail
// the change.
void FollowDefShare(const char *szOldName, const char *szNewName)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_LOG("Failed to set key value(%s=\"%s\").", "defshare", szNewName);
        return;
    }
    char szValue[32];
    const int r = ReadInfoKey("defshare", szValue, sizeof szValue);
    // Without a stored value the default counts as "public". Renaming public to docs then writes
    // docs, while renaming photo to docs writes public, which makes the default explicit. A stored
    // value that names some other share is not written again.
    const bool absent = r != 1;
    const char *szCurrent = absent ? "public" : szValue;
    const char *szWrite = nullptr;
    if (strcmp(szCurrent, szOldName) == 0) szWrite = szNewName;
    else if (absent) szWrite = "public";
    if (szWrite && VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "defshare", szWrite, "%s=\"%s\"\n") < 0)
        VEMO_LOG("Failed to set key value(%s=\"%s\").", "defshare", szWrite);
}

// Sets the error code and gives -1 for the caller to return; a code of 0 keeps the error that is
// already recorded.
int Fail(int code)
{
    if (code) VEMO_SET_ERR(code);
    return -1;
}

}  // namespace

namespace vemo::sharemove {

// szOldName finds the stored record, and pShare carries the new name, path and status; its status
// and key length can be changed on the way. After a fully successful staged move, sourceLeft
// receives the path of the old folder, and removing that folder is then up to the caller. In other
// cases it stays empty. With a null sourceLeft the old folder is removed here.
int ModifyShare(VEMO_SHARE_DB *pShareDb, const char *szOldName, VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption,
                std::string *sourceLeft)
{
    if (sourceLeft) sourceLeft->clear();
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != szOldName && NULL != pShare, 0)) return -1;
    VEMOSHARE *pRaw = nullptr;
    if (VEMOShareDBGet(pShareDb, szOldName, &pRaw) != 0) {
        // pOld does not own the pointer yet, so this path has to free it by hand.
        VEMOShareFree(pRaw);
        VEMO_LOG("Failed to get share naming %s", szOldName);
        return -1;
    }
    SharePtr pOld(pRaw);
    if (!pOld->szPath[0] || !pShare->szPath || !pShare->szPath[0]) {
        VEMO_LOG("There is no path configuration in share %s", pOld->szPath[0] ? pShare->szName : szOldName);
        return Fail(VLIBERR_NO_DEVICE);
    }
    const std::string oldPath = pOld->szPath, newPath = pShare->szPath;
    // Kept as first read, because pOld->status gets other bits further down; restore() and the
    // later tests for an encrypted share depend on the original value.
    const int oldStatus = pOld->status;

    // A folder that is a mount root cannot move or become encrypted.
    int mounted = fs_has_mount_point(oldPath.c_str());
    // A mount state that cannot be read counts as not mounted, and the change goes on.
    if (mounted < 0) {
        VEMO_LOG_ERRSTATE("Fail to check VEMOFSHasMountPoint(%s)", oldPath.c_str());
        mounted = 0;
    }
    // An encrypted share is exempt, so a mount at its folder does not block the change.
    const bool mountRoot = mounted == 1 && !(oldStatus & VEMO_SHARE_STATUS_ENCRYPTED);

    // Source and copy mode.
    const bool decrypt = (oldStatus & 3) == 2 && !(pShare->status & 0xF);
    // The test is on the low two bits: going from 0 to 2 encrypts. Decrypting needs exactly 2 in
    // the old record and all of the low four bits clear in the new one, so 2 to 0 decrypts, but 3
    // to 0 does not.
    const bool encrypt = !(oldStatus & 3) && (pShare->status & 3) == 2;
    std::string source = oldPath;
    int mode = kMoveStageToTmp;
    bool forbidden = false;  // the old record was stored forbidden
    bool stored = false;     // the new record is stored
    std::string bkpPath;     // the folder renamed aside for encrypting

    // After a failure before the new record is stored, the old record
    // goes back as it was (no longer forbidden) and its folder too.
    auto restore = [&]() {
        // The folder goes back first, so that the restored record names a path that exists again
        // when smb.conf is written.
        if (!bkpPath.empty()) vemo::EntryRename(bkpPath.c_str(), oldPath.c_str());
        if (forbidden && !stored) {
            pOld->status = oldStatus & ~VEMO_SHARE_STATUS_FORBIDDEN;
            if (VEMOShareDBSet(pShareDb, szOldName, pOld.get()) != 0 || VEMOShareDBDump(pShareDb) != 0)
                VEMO_LOG("Failed to restore share %s", szOldName);
        }
    };

    // Encrypting first clears the way: names are checked, access is refused, the plain folder is
    // renamed aside and the share is unlocked as an encrypted one. The plain data is copied in
    // afterwards by the placement step below.
    if (encrypt) {
        if (ShareWriteBioCheck(newPath.c_str()) != 0)
            VEMO_LOG("Failed to Check and Set write bio of share[%s]", pShare->szName);
        if (mountRoot) return Fail(VLIBERR_MISSING_PART);
        // The test after the walk reads this code, so an old name-too-long error left here would
        // refuse a share whose names all fit.
        VLIBCErrorStateSetCode(VLIBERR_NONE);
        // The callback gives 1 at the first name over 142 bytes, which ends the walk with that
        // value. At most 20 directories are held open at a time, and FTW_PHYS keeps the walk from
        // following symbolic links.
        const int walk = nftw(oldPath.c_str(), ShareNameLengthCheck, 20, FTW_PHYS);
        if (walk < 0) {
            VEMO_LOG("nftw failed");
            return Fail(VLIBERR_NOT_VOLUME);
        }
        if (walk != 0 || VLIBCErrorStateCode() == VLIBERR_NAME_TOO_LONG) return Fail(VLIBERR_NAME_TOO_LONG);
        // These bits go into the old record, still under the old name; restore() takes them out
        // again by starting from oldStatus.
        pOld->status |= VEMO_SHARE_STATUS_ENCRYPTED | VEMO_SHARE_STATUS_LOCKED;
        if (ShareForbidAndReload(pShareDb, pOld.get(), szOldName) != 0) {
            // The call can fail after it has stored the forbidden record, for instance in the
            // dump, so the flag must be set before restore() or the share would stay refused.
            forbidden = true;
            restore();
            return -1;
        }
        forbidden = true;
        // The new name stays in the same parent folder, so a rename is enough and no data is
        // copied: /volume1/docs at second 1700000000 becomes /volume1/docs_bkp1700000000.
        bkpPath = oldPath + "_bkp" + std::to_string(vemo::NowSeconds());
        if (vemo::EntryRename(oldPath.c_str(), bkpPath.c_str()) != 0) {
            // Saved at once, because the calls that follow may change errno before it is turned
            // into an error code.
            const int err = errno;
            VEMO_LOG("Failed to rename[%s]->[%s], errno=%m", oldPath.c_str(), bkpPath.c_str());
            // Nothing was renamed, so restore() must not try to rename it back.
            bkpPath.clear();
            restore();
            return Fail(err == EROFS ? VLIBERR_READ_ONLY_FS : VLIBERR_RENAME);
        }
        // The attribute store follows the folder in a call of its own, and a failed unlock below
        // has to move it back the same way.
        VEMOEARename(oldPath.c_str(), bkpPath.c_str(), -1, nullptr);
        pShare->status |= VEMO_SHARE_STATUS_LOCKED;
        VEMO_SHARE_ENC_REQUEST req = {};
        snprintf(req.name, sizeof req.name, "%s", pShare->szName);
        req.keyMode = VEMO_SHARE_KEY_MODE_STORED;
        req.share = pShare;
        req.keyBytes = static_cast<short>(pShare->lenEncKey);
        if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_UNLOCK, &req) != 0) {
            VEMO_LOG("decrypt share [%s] failed.", pShare->szName);
            VEMOEARename(bkpPath.c_str(), oldPath.c_str(), -1, nullptr);
            restore();
            return -1;
        }
        source = bkpPath;
        bkpPath.clear();  // now the source of the copy
        // This mode also tells the placement step that access has already been refused and that
        // there is no staged copy to put in place.
        mode = kMoveDirect;
    } else if (pShare->status & VEMO_SHARE_STATUS_ENCRYPTED) {
        // A share that is not being encrypted just now keeps the key length on record, whatever
        // the caller passed.
        pShare->lenEncKey = pOld->lenEncKey;
    }

    // Data placement.
    bool moved = false, renameAtEnd = false;
    // Encrypting comes here because its source is now the renamed folder, and decrypting comes
    // here even when the path stays the same. Otherwise an unchanged path, as in a change of name
    // or status alone, skips the placement.
    if (decrypt || source != newPath) {
        if (mountRoot) {
            restore();
            return Fail(VLIBERR_MISSING_PART);
        }
        if (ShareWriteBioCheck(newPath.c_str()) != 0)
            VEMO_LOG("Failed to Check and Set write bio of share[%s]", pShare->szName);
        char szSrcVol[64], szNewVol[64];
        if (VEMOShareNamePathGet(source.c_str(), szSrcVol, sizeof szSrcVol) != 0 ||
            VEMOShareNamePathGet(newPath.c_str(), szNewVol, sizeof szNewVol) != 0) {
            VEMO_LOG("Illegal path old:[%s], new:[%s]", source.c_str(), newPath.c_str());
            restore();
            return -1;
        }
        // Within one volume a plain change of path needs only a rename: /volume1/a to /volume1/b
        // is renamed, while /volume1/a to /volume2/a is copied. Encrypting and decrypting copy
        // even within a volume, as a rename would not convert the data.
        if (strcmp(szSrcVol, szNewVol) == 0 && mode == kMoveStageToTmp && !decrypt) {
            // Put off until the new record is stored, so that a failure to store it leaves the
            // folder where the old record says it is.
            renameAtEnd = true;
        } else if (!((oldStatus & VEMO_SHARE_STATUS_ENCRYPTED) && VEMOShareCheckFolderState(source.c_str()) != 1)) {
            // Encrypting has refused access already. Other copies do it here through a separate
            // share object, so that pOld itself does not get the forbidden bit.
            if (mode != kMoveDirect) {
                SharePtr pForbid(VEMOShareAlloc(pOld.get()));
                if (!pForbid || ShareForbidAndReload(pShareDb, pForbid.get(), szOldName) != 0) {
                    // Without a share object nothing was stored and there is no record to restore;
                    // with one, the forbidden record may already be in the database.
                    if (pForbid) forbidden = true;
                    restore();
                    return -1;
                }
                forbidden = true;
            }
            if (VEMOShareMove(source.c_str(), newPath.c_str(), mode, pOption) != 0) {
                VEMO_LOG("Failed to Copy share's data: step=0x%X, oldpath=%s, newpath=%s", mode, source.c_str(),
                         newPath.c_str());
                restore();
                return -1;
            }
            // The copy goes into place before anything names it there, and
            // the old folder stays until the change is complete: a change
            // that fails from here on still finds the share's data whole.
            bool placed = false;
            if (mode == kMoveStageToTmp && PlaceStaged(source.c_str(), newPath.c_str(), &placed) != 0) {
                // Read before the cleanup, whose calls can set an error code of their own.
                const int code = VLIBCErrorStateCode();
                VEMO_LOG("Failed to Move tmp data to new share: old path: %s, new path: %s", source.c_str(),
                         newPath.c_str());
                // What to clear depends on how far the placing got: the copy already at the new
                // path, or the one still staged.
                if (placed) SHAREIRemoveDir(newPath.c_str(), 0);
                else VEMOShareMove(source.c_str(), newPath.c_str(), kMoveRemoveStaged, nullptr);
                restore();
                return Fail(code);
            }
            moved = true;
        }
    }

    // The record under its new key.
    int ret = -1;
    // Until this call succeeds the old record is the valid one; afterwards a failure only turns
    // ret to -1 and the new record stands.
    if (VEMOShareDBSet(pShareDb, szOldName, pShare) != 0) {
        restore();
    } else {
        stored = true;
        // A failed NFS rule is only logged, but a copy destination or FTP root that cannot follow
        // turns the result to -1, and the first such failure skips the ones after it.
        ret = 0;
        // NFS rules follow the folder.
        if ((moved || renameAtEnd) && vemo::ShareInfoSupportCheck("supportNFS") &&
            nfs_rule_changepath("/etc/exports", oldPath.c_str(), newPath.c_str()) != 0)
            VEMO_LOG("Failed to change path from %s to %s", oldPath.c_str(), newPath.c_str());
        // Copy destinations and the anonymous FTP root.
        if (!FollowCopyDest("sdcopy", "sdcopyfolder", VEMO_USBCOPY_SD, szOldName, *pShare, "SDCopy") ||
            !FollowCopyDest("usbcopy", "usbcopyfolder", VEMO_USBCOPY_USB, szOldName, *pShare, "USBCopy") ||
            !FollowFtpRoot(szOldName, pShare->szName))
            ret = -1;
    }
    if (ret == 0) {
        // Default share and service links.
        FollowDefShare(szOldName, pShare->szName);
        if (VEMOServiceShareUpdate(szOldName, pShare->szName, newPath.c_str()) != 0)
            VEMO_LOG("Failed to update service linke from %s to %s.", szOldName, pShare->szName);
        // Encryption follow-up.
        VEMO_SHARE_ENC_REQUEST req = {};
        snprintf(req.name, sizeof req.name, "%s", pShare->szName);
        if (decrypt) {
            // The decrypt action gets the old record with its locked bit cleared, and it runs only
            // after the copy step and the storing of the new record.
            pOld->status = oldStatus & ~VEMO_SHARE_STATUS_LOCKED;
            req.share = pOld.get();
            if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_DECRYPT, &req) != 0) {
                VEMO_LOG("Delete old data failed.");
                ret = -1;
            }
        } else if (encrypt && !(pShare->status & VEMO_SHARE_STATUS_AUTODECRYPT)) {
            req.keyMode = VEMO_SHARE_KEY_MODE_STORED;
            req.share = pShare;
            if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_KEY_WRITE, &req) != 0) {
                VEMO_LOG("Key re-encrypt failed.");
                ret = -1;
            }
        } else if ((oldStatus & VEMO_SHARE_STATUS_ENCRYPTED) && (pShare->status & VEMO_SHARE_STATUS_ENCRYPTED) &&
                   (moved || renameAtEnd)) {
            // Both start zeroed because a path already in encPath would be kept instead of worked
            // out. For a move from /volume1/a to /volume1/b the two results are /volume1/@a@ and
            // /volume1/@b@.
            VEMO_SHARE_ENC_REQUEST newReq = {}, oldReq = {};
            newReq.share = pShare;
            oldReq.share = pOld.get();
            if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_PATH_GET, &newReq) != 0 ||
                VEMOShareEncryptionAction(VEMO_SHARE_ENC_PATH_GET, &oldReq) != 0) {
                VEMO_LOG("get encpath [%s] failed.", pShare->szName);
                ret = -1;
            } else {
                // The lower folder goes the same way as the share's own folder: renamed within a
                // volume, otherwise copied with the caller's options.
                int r = renameAtEnd ? vemo::EntryRename(oldReq.encPath, newReq.encPath)
                                    : VEMOShareMove(oldReq.encPath, newReq.encPath, kMoveThroughTmp, pOption);
                if (r != 0) {
                    VEMO_LOG("Failed to move data: old path: %s, new path: %s", oldReq.encPath, newReq.encPath);
                    ret = -1;
                } else {
                    // req.name already holds the new name and the share is the old one, so the key
                    // action gets both. It runs only once the lower folder has moved.
                    req.share = pOld.get();
                    if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_KEY_RENAME, &req) != 0) {
                        VEMO_LOG("Failed to rename encrypted key [%s] -> [%s].", szOldName, pShare->szName);
                        ret = -1;
                    }
                }
            }
        }
    }

    // Once the new record is stored the data stays where it names, also
    // after a later failure, and the old folder goes (or is left to the
    // caller); otherwise the copy put in place goes and the old folder stays.
    if (moved && mode == kMoveStageToTmp) {
        if (!stored) {
            // Removing the folder can set its own error, so the cause of the failed change is
            // saved and put back.
            const int code = VLIBCErrorStateCode();
            SHAREIRemoveDir(newPath.c_str(), 0);
            VLIBCErrorStateSetCode(code);
        } else if (ret == 0 && sourceLeft) {
            *sourceLeft = source;
        } else {
            // After a late failure the folder is removed here even if the caller passed
            // sourceLeft, which then stays empty.
            RemoveMovedSource(source.c_str(), newPath.c_str());
        }
    }
    // This rename also runs when ret is -1, because the stored record already names the new path.
    if (renameAtEnd && stored) {
        if (vemo::EntryRename(oldPath.c_str(), newPath.c_str()) != 0) {
            VEMO_LOG("Failed to rename[%s]->[%s], errno=%m", oldPath.c_str(), newPath.c_str());
        } else {
            VEMOEARename(oldPath.c_str(), newPath.c_str(), -1, nullptr);
        }
    }
    // A failure after the record was stored: smb.conf still follows the
    // database.
    if (ret != 0 && stored) {
        // Kept across the dump, so that the caller sees why the change failed and not an error
        // from this rewrite.
        const int code = VLIBCErrorStateCode();
        if (VEMOShareDBDump(pShareDb) != 0) VEMO_LOG("Failed to rewrite smb.conf for share %s", pShare->szName);
        VLIBCErrorStateSetCode(code);
    }
    return ret;
}

}  // namespace vemo::sharemove

// Passes no sourceLeft, so the old folder of a staged move is removed before the call returns and
// is not left to the caller.
extern "C" int ShareModify(VEMO_SHARE_DB *pShareDb, const char *szOldName, VEMOSHARE *pShare,
                           const VEMO_COPY_OPTION *pOption)
try {
    return vemo::sharemove::ModifyShare(pShareDb, szOldName, pShare, pOption, nullptr);
}
VEMO_GUARD_END(-1)

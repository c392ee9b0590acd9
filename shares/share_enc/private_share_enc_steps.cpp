// The steps of an encrypted share's life: lock, unlock, key files, the
// exported key, the key of a renamed share, and the end of the encryption.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_clock.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_eventlog.h"
#include "vemo_fs_info.h"
#include "vemo_share.h"
#include "vemo_share_enc_steps.h"
#include "vemo_share_move.h"
#include "vemo_share_set.h"
#include "vemo_volume.h"
#include "vlibc_error.h"
#include "vlibc_unicode.h"

namespace vemo {
namespace {

constexpr unsigned int kEventMountFolderMoved = 0x11100a04;
constexpr off_t kKeepBackupSize = 64;

bool Unlocked(int status) { return (status & 3) == 2; }
bool Locked(int status) { return (status & 3) == 3; }

std::string Tool(const char *szName) { return std::string(kEncToolDir) + "/" + szName; }

// A run whose output and errors go nowhere; the exit status, or -1.
int RunQuiet(const std::vector<std::string> &argv, const std::string *input = nullptr)
{
    RunOptions opt;
    opt.input = input;
    return RunCommand(argv, opt);
}

// A new empty file in the key folder for a tool to write; "" on failure.
std::string KeyTemp()
{
    std::string path = std::string(VEMO_SHARE_ENC_KEY_DIR) + "/.key.XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        VEMO_LOG("mkstemp(%s) failed. errno=%d/%m", path.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return "";
    }
    close(fd);
    return path;
}

// Wraps `content` into a temporary of the key folder and reads it back.
// The temporary's path, or "" (nothing left behind).
std::string WrapChecked(const std::string &content, const std::string &wrapPass)
{
    std::string temp = KeyTemp();
    if (temp.empty()) return "";
    const std::string input = content + "\n" + wrapPass + "\n";
    if (RunQuiet({Tool("ecryptfs-wrap-passphrase"), temp}, &input) != 0) {
        VEMO_LOG("wrap key failed.");
        VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
        vemo::EntryRemove(temp.c_str());
        return "";
    }
    const auto back = ShareKeyUnwrap(temp, wrapPass);
    if (!back || *back != content) {
        VEMO_LOG("wrap key failed: the new key file does not read back.");
        VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
        vemo::EntryRemove(temp.c_str());
        return "";
    }
    return temp;
}

// Copies the file at `from` to a new file `to` (created exclusively, never
// through a link, mode 0600). False on failure.
bool CopyExclusive(const std::string &from, const std::string &to)
{
    UniqueFd in = OpenRegularNoFollow(from.c_str(), O_RDONLY);
    if (!in.valid()) return false;
    vemo::EntryRemove(to.c_str());
    UniqueFd out = EntryOpen(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!out.valid()) return false;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteFull(out.get(), buf, static_cast<size_t>(n))) return false;
    }
}

// The backup of a share's key file in the key folder: "" when none.
std::string FindBackup(const char *szName, bool &dirOk)
{
    dirOk = true;
    UniqueFd keyDir = DirOpenNoFollow(VEMO_SHARE_ENC_KEY_DIR);
    DIR *pDir = keyDir.valid() ? fdopendir(keyDir.get()) : nullptr;
    if (pDir) keyDir.release();
    if (!pDir) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG_ERRSTATE("can't open dir [%s]", VEMO_SHARE_ENC_KEY_DIR);
        dirOk = false;
        return "";
    }
    std::string found;
    while (struct dirent *pEnt = readdir(pDir)) {
        const char *at = strchr(pEnt->d_name, '@');
        if (!at) continue;
        const std::string owner(pEnt->d_name, static_cast<size_t>(at - pEnt->d_name));
        if (VLIBCUnicodeUTF8StrCaseCmp(owner.c_str(), szName) == 0) {
            found = std::string(VEMO_SHARE_ENC_KEY_DIR) + "/" + pEnt->d_name;
            break;
        }
    }
    closedir(pDir);
    return found;
}

void NewBackup(const char *szName, const std::string &keyFile)
{
    char szBackup[4096];
    snprintf(szBackup, sizeof szBackup, "%s/%s@%lld", VEMO_SHARE_ENC_KEY_DIR, szName,
             static_cast<long long>(vemo::NowSeconds()));
    // Copied on descriptors: a link at either name is never followed.
    std::string keyName, backupName;
    UniqueFd keyDir = DirOpenParent(keyFile.c_str(), &keyName), backupDir = DirOpenParent(szBackup, &backupName);
    if (!keyDir.valid() || !backupDir.valid() ||
        FileCopyAt(keyDir.get(), keyName.c_str(), backupDir.get(), backupName.c_str()) != 0)
        VEMO_LOG("backup of [%s] to [%s] failed. errno=%d/%m", keyFile.c_str(), szBackup, errno);
}

// After a key file was written: the share's backup as the mode wants it.
void BackupKey(const char *szName, int mode, const std::string &keyFile)
{
    bool dirOk = false;
    const std::string backup = FindBackup(szName, dirOk);
    if (!dirOk) return;
    if (!backup.empty()) {
        if (mode != VEMO_SHARE_KEY_MODE_STORED && mode != VEMO_SHARE_KEY_MODE_AUTO) return;
        struct stat st;
        if (mode == VEMO_SHARE_KEY_MODE_STORED && vemo::EntryStat(backup.c_str(), &st) == 0 &&
            st.st_size == kKeepBackupSize)
            return;
        vemo::EntryRemove(backup.c_str());
        NewBackup(szName, keyFile);
        VEMO_LOG("share[%s] restore key file", szName);
    } else if (mode == VEMO_SHARE_KEY_MODE_AUTO || mode == VEMO_SHARE_KEY_MODE_HASH) {
        NewBackup(szName, keyFile);
        VEMO_LOG("first mount enc share[%s], backup key file[%s]", szName, keyFile.c_str());
    }
}

// After a lock: the empty mount folder goes; files written into it while
// the share was locked are moved aside and the administrators told.
int CleanMountFolder(const char *szPath, const char *szName)
{
    if (!szPath || !szPath[0] || !szName || !szName[0]) {
        VEMO_LOG("bad parameter!");
        return -1;
    }
    // Removed or moved in the folder that holds it, reached without a link
    // a user put on the way; a link at the name is moved itself.
    std::string name;
    UniqueFd parent = DirOpenParent(szPath, &name);
    if (!parent.valid()) {
        if (errno == ENOENT) return 0;
        VEMO_LOG("%s is not reached without links, %m", szPath);
        return -1;
    }
    if (unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    VEMO_LOG("failed to clean target path %s [%m]", szPath);
    std::string unique = std::string(szName) + "_XXXXXX";
    // Only a name is wanted here: the folder is renamed into place below,
    // and a name taken meanwhile makes the rename fail.
    VOLUME_PATH vol;
    if (volume_path_parse(szPath, &vol) != 0) {
        VEMO_LOG("failed to get volId from %s", szPath);
        return -1;
    }
    UniqueFd root = DirOpenNoFollow(vol.szRoot);
    if (!root.valid()) {
        VEMO_LOG("%s is not reached without links, %m", vol.szRoot);
        return -1;
    }
    std::string target, targetName;
    for (int tries = 0; tries < 100; tries++) {
        std::string candidate = unique;
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char rnd[6];
        if (getentropy(rnd, sizeof rnd) != 0) break;
        for (int i = 0; i < 6; i++) candidate[candidate.size() - 6 + i] = kChars[rnd[i] % (sizeof kChars - 1)];
        struct stat st;
        if (fstatat(root.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            targetName = candidate;
            target = std::string(vol.szRoot) + "/" + candidate;
            break;
        }
    }
    VEMO_LOG("rename %s to %s", szPath, target.c_str());
    if (target.empty() || renameat(parent.get(), name.c_str(), root.get(), targetName.c_str()) != 0) {
        VEMO_LOG("failed to move duplicated share[%s] to new name[%s]", szPath, target.c_str());
        return -1;
    }
    log_set1(1, 3, kEventMountFolderMoved, szName, nullptr, nullptr, nullptr);
    RunQuiet({"/usr/vemo/bin/vemovosnotify", "@administrators", "syschecker:title", "syschecker:service_link_invalid",
              szName});
    return 0;
}

// A folder of the unlock that must be there (lower folder, mount point),
// opened: it is reached without another user's link on the way, and what
// is not a folder at its name (a link to one included) is removed, never
// followed, and replaced by one made on a descriptor. Invalid (logged)
// when it cannot be had.
UniqueFd FolderReady(const char *szPath)
{
    const int state = VEMOShareCheckFolderState(szPath);
    if (state < 0) return UniqueFd();
    if (state == 1) {
        UniqueFd fd = DirOpenNoFollow(szPath);
        if (fd.valid()) return fd;
        VEMO_LOG("%s is not reached without links, %m", szPath);
    }
    std::string name;
    UniqueFd parent = DirOpenParent(szPath, &name);
    if (parent.valid() && unlinkat(parent.get(), name.c_str(), 0) != 0 && errno != ENOENT)
        VEMO_LOG("Failed to remove %s, %m", szPath);
    // Made and given its mode on a descriptor: whatever is put at the name
    // meanwhile is refused, never changed.
    UniqueFd fd = parent.valid() ? DirMakeAt(parent.get(), name.c_str(), 0777, false) : UniqueFd();
    if (!fd.valid()) {
        VEMO_LOG("Failed to mkdir(%s)", szPath);
        VEMO_SET_ERR(VLIBERR_MKDIR);
    }
    return fd;
}

// The lock without its status change.
void Unmount(const char *szPath)
{
    if (RunQuiet({"/bin/umount", "-fk", szPath}) < 0) VEMO_LOG("umount(%s) failed. errno=%d/%m", szPath, errno);
    if (RunQuiet({Tool("keyctl"), "clear", "@u"}) < 0) VEMO_LOG("encrypt(%s) failed. errno=%d/%m", szPath, errno);
}

}  // namespace

ShareEncRecord::ShareEncRecord(VEMO_SHARE_ENC_REQUEST &req)
{
    if (req.share) {
        share_ = req.share;
        return;
    }
    if (VEMOShareGet(req.name, &share_) != 0) {
        VEMO_LOG("VEMOShareGet(%s) failed, vemoerr=0x%04X", req.name, VLIBCErrorStateCode());
        VEMOShareFree(share_);
        share_ = nullptr;
        return;
    }
    owned_ = true;
}

ShareEncRecord::~ShareEncRecord()
{
    if (owned_) VEMOShareFree(share_);
}

int ShareEncRecord::Save(const char *szName)
{
    if (!owned_) return 0;
    if (VEMOShareSet(szName, share_, nullptr) != 0) {
        VEMO_LOG("VEMOShareSet(%s) failed, vemoerr=0x%04X", szName, VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

int ShareEncLock(VEMO_SHARE_ENC_REQUEST &req)
{
    if (!VEMO_ARG_OK('\0' != req.name[0], 0)) return -1;
    ShareEncRecord record(req);
    if (!record.get()) return -1;
    VEMOSHARE &share = *record.get();
    if (!Unlocked(share.status)) {
        VEMO_LOG_PRI(LOG_INFO, "[%s] is not a decrypted share.", req.name);
        return 0;
    }
    Unmount(share.szPath);
    CleanMountFolder(share.szPath, req.name);
    share.status |= VEMO_SHARE_STATUS_LOCKED;
    return record.Save(req.name);
}

int ShareEncUnlock(VEMO_SHARE_ENC_REQUEST &req)
{
    if (!VEMO_ARG_OK('\0' != req.name[0], 0)) return -1;
    if (req.share) req.share->lenEncKey = req.keyBytes;
    ShareEncRecord record(req);
    if (!record.get()) return -1;
    VEMOSHARE &share = *record.get();
    if (!Locked(share.status)) {
        VEMO_LOG_PRI(LOG_INFO, "[%s] is not an encrypted share.", req.name);
        return 0;
    }
    VEMO_SHARE_ENC_REQUEST verify = req;
    verify.share = &share;
    if (KeyVerify(&verify) != 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "KeyVerify failed.");
        return -1;
    }
    if (VEMOShareEncryptionPathGet(&verify) != 0) {
        VEMO_LOG("get EncPath failed.");
        return -1;
    }
    const UniqueFd lower = FolderReady(verify.encPath);
    if (!lower.valid()) return -1;
    const UniqueFd mountPoint = FolderReady(share.szPath);
    if (!mountPoint.valid()) return -1;
    const int keyBytes = share.lenEncKey == 16 ? 16 : 32;
    const std::string options =
        "key=passphrase:passphrase_passwd_fd=0,ecryptfs_cipher=aes,ecryptfs_key_bytes=" + std::to_string(keyBytes) +
        ",ecryptfs_passthrough=n,no_sig_cache,ecryptfs_enable_filename_crypto=y";
    // The pass phrase reaches the tool on its standard input only.
    const std::string input = std::string(verify.passphrase) + "\n";
    // The tool gets the folders just checked, held open here: mount(2)
    // resolves each name to the held folder, whatever is at its path by now.
    if (RunQuiet({Tool("mount.ecryptfs"), ChildDescriptorPath(lower.get()), ChildDescriptorPath(mountPoint.get()), "-o",
                  options},
                 &input) != 0) {
        VEMO_LOG("decrypt(%s) failed.", req.name);
        VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
        return -1;
    }
    share.status &= ~VEMO_SHARE_STATUS_LOCKED;
    return record.Save(req.name);
}

int ShareEncKeyWrite(VEMO_SHARE_ENC_REQUEST &req)
{
    if (!VEMO_ARG_OK('\0' != req.name[0], 0)) return -1;
    if (!req.keyFile[0]) snprintf(req.keyFile, sizeof req.keyFile, "%s", ShareKeyDefaultFile(req.name).c_str());
    auto wrap = ShareKeyWrapPass(req.name);
    if (!wrap) return -1;
    std::optional<std::string> content;
    std::string target = req.keyFile;
    switch (req.keyMode) {
    case VEMO_SHARE_KEY_MODE_AUTO:
        content = req.passphrase;
        break;
    case VEMO_SHARE_KEY_MODE_HASH:
        content = ShareKeyHashForm(req.passphrase, req.name);
        break;
    case VEMO_SHARE_KEY_MODE_STORED: {
        VEMO_SHARE_ENC_REQUEST stored = req;
        if (KeyVerify(&stored) != 0) return -1;
        content = ShareKeyHashForm(stored.passphrase, req.name);
        break;
    }
    case VEMO_SHARE_KEY_MODE_EXPORT:
        content = req.passphrase;
        wrap = ShareKeySalt();
        target = std::string(kExportKeyPrefix) + req.name;
        snprintf(req.keyFile, sizeof req.keyFile, "%s", target.c_str());
        break;
    default:
        VEMO_LOG("Unknown action: %d", req.keyMode);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    if (!content || !wrap) return -1;
    if (!ShareKeyDirReady(true)) return -1;
    const std::string temp = WrapChecked(*content, *wrap);
    if (temp.empty()) return -1;
    if (req.keyMode == VEMO_SHARE_KEY_MODE_EXPORT) {
        const bool ok = CopyExclusive(temp, target);
        vemo::EntryRemove(temp.c_str());
        if (!ok) {
            VEMO_LOG("write [%s] failed. errno=%d/%m", target.c_str(), errno);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        return 0;
    }
    if (vemo::EntryRename(temp.c_str(), target.c_str()) != 0) {
        VEMO_LOG("Rename [%s] to [%s] failed, errno=%d/%m", temp.c_str(), target.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_RENAME);
        vemo::EntryRemove(temp.c_str());
        return -1;
    }
    BackupKey(req.name, req.keyMode, target);
    return 0;
}

int ShareEncKeyExportSend(VEMO_SHARE_ENC_REQUEST &req)
{
    if (!VEMO_ARG_OK('\0' != req.name[0], 0)) return -1;
    const std::string path = std::string(kExportKeyPrefix) + req.name;
    // The key waits under a fixed name in /tmp: only root's own file is
    // sent, and the name is cleared whatever was there.
    UniqueFd fd = vemo::FixedFileOpenRead(path.c_str());
    vemo::EntryRemove(path.c_str());
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        VEMO_LOG_PRI(LOG_DEBUG, "%s open failed.", path.c_str());
        return -1;
    }
    int ret = 0;
    if (printf("Content-Type:application/octet-stream\n") < 0 ||
        printf("Content-Disposition:inline; filename=\"%s.key\"\n\n", req.name) < 0)
        ret = -1;
    char buf[64];
    while (ret == 0) {
        const ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) ret = -1;
            break;
        }
        if (fwrite(buf, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) {
            VEMO_LOG("after write");
            ret = -1;
        }
    }
    if (fflush(stdout) != 0) ret = -1;
    return ret;
}

int ShareEncKeyRename(VEMO_SHARE_ENC_REQUEST &req)
{
    if (!VEMO_ARG_OK(NULL != req.share && NULL != req.share->szName && '\0' != req.name[0], 0)) return -1;
    const char *szOld = req.share->szName;
    if (strcmp(szOld, req.name) == 0) return 0;
    const std::string oldFile = ShareKeyDefaultFile(szOld), newFile = ShareKeyDefaultFile(req.name);
    const auto oldWrap = ShareKeyWrapPass(szOld), newWrap = ShareKeyWrapPass(req.name);
    if (!oldWrap || !newWrap) return -1;
    // The rewrap works on a copy; the key file is replaced only by a result
    // that reads back.
    const std::string temp = KeyTemp();
    if (temp.empty()) return -1;
    vemo::EntryRemove(temp.c_str());
    const std::string input = *oldWrap + "\n" + *newWrap + "\n";
    if (!CopyExclusive(oldFile, temp) || RunQuiet({Tool("ecryptfs-rewrap-passphrase"), temp}, &input) != 0 ||
        !ShareKeyUnwrap(temp, *newWrap)) {
        VEMO_LOG("rewrap key failed.");
        VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
        vemo::EntryRemove(temp.c_str());
        return -1;
    }
    if (vemo::EntryRename(temp.c_str(), newFile.c_str()) != 0) {
        VEMO_LOG("Rename [%s] to [%s] failed, errno=%d/%m", oldFile.c_str(), newFile.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_RENAME);
        vemo::EntryRemove(temp.c_str());
        return -1;
    }
    // A case-only rename shares the key file's path on a folded name.
    if (oldFile != newFile) vemo::EntryRemove(oldFile.c_str());
    return 0;
}

int ShareEncRemove(VEMO_SHARE_ENC_REQUEST &req, bool forDelete)
{
    if (!VEMO_ARG_OK(NULL != req.share && NULL != req.share->szPath && '\0' != req.name[0], 0)) return -1;
    VEMOSHARE &share = *req.share;
    if (!req.keyFile[0]) snprintf(req.keyFile, sizeof req.keyFile, "%s", ShareKeyDefaultFile(req.name).c_str());
    if (VEMOShareEncryptionPathGet(&req) != 0) {
        VEMO_LOG("get EncPath failed.");
        return -1;
    }
    if (Unlocked(share.status)) {
        Unmount(share.szPath);
        share.status |= VEMO_SHARE_STATUS_LOCKED;
    }
    // Nothing is removed through a clear view that is still mounted.
    struct stat st;
    if (vemo::EntryStat(share.szPath, &st) == 0 && fs_has_mount_point(share.szPath) != 0) {
        VEMO_LOG("%s is still mounted", share.szPath);
        VEMO_SET_ERR(VLIBERR_UNMOUNT_SHARE);
        return -1;
    }
    bool dirOk = false;
    const std::string backup = FindBackup(req.name, dirOk);
    if (!backup.empty()) vemo::EntryRemove(backup.c_str());
    if (!forDelete) {
        if (CleanMountFolder(share.szPath, req.name) != 0) {
            VEMO_LOG("remove %s of share %s failed", share.szPath, req.name);
            return -1;
        }
    } else if (sharemove::RemoveTree(share.szPath) < 0) {
        VEMO_LOG("failed to remove dir");
    }
    vemo::EntryRemove(req.keyFile);
    // Each name in the folder that holds it, reached without a user's link.
    std::string encName, clearName;
    UniqueFd encDir = DirOpenParent(req.encPath, &encName), clearDir = DirOpenParent(share.szPath, &clearName);
    if (!encDir.valid() || !clearDir.valid() ||
        renameat(encDir.get(), encName.c_str(), clearDir.get(), clearName.c_str()) != 0)
        VEMO_LOG_ERRSTATE("failed to rename %s - %s [%m]", req.encPath, share.szPath);
    return 0;
}

}  // namespace vemo

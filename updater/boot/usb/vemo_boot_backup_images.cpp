// VEMOBootBackupImages: saves the files of the boot partition that the
// install replaces, with the partition's checksum list, into the backup
// folder of the update volume.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <sstream>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace {

using Saved = UpdtSaved;

// Copies the boot partition's file `name` into the backup folder in the
// process, as cp -f makes a new file: the bytes, the permission bits under
// the umask, the caller as owner. The source is opened without following a
// link.
bool CopyInProcess(const char *name)
{
    using namespace vemo::bootimg;
    vemo::UniqueFd from = vemo::DirOpenNoFollow(VEMO_BOOT_MOUNT);
    vemo::UniqueFd to = vemo::DirOpenNoFollow(BackupDir().c_str());
    if (!from.valid() || !to.valid()) return false;
    struct stat st;
    if (fstatat(from.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const mode_t mask = umask(0);
    umask(mask);
    return vemo::FileCopyAt(from.get(), name, to.get(), name, st.st_mode & 07777 & ~mask) == 0;
}

// Saves one file of the boot partition, the images through cp and the
// checksum list in the process. kAbsent when the partition has no such
// file; kUntouched when the copy failed (*pCommand holds it).
Saved SaveOne(const char *name, std::string *pCommand)
{
    using namespace vemo::bootimg;
    std::string old = BootFile(name);
    struct stat st;
    if (lstat(old.c_str(), &st) != 0 && errno == ENOENT) return Saved::kAbsent;
    std::vector<std::string> cp = {"/bin/cp", "-f", old, BackupFile(name)};
    *pCommand = vemo::CommandText(cp);
    const bool copied = strcmp(name, VEMO_BOOT_CHECKSUM_FILE) == 0 ? CopyInProcess(name) : vemo::updt::Run(cp) == 0;
    // The copy must be on the volume before the first image is overwritten.
    if (!copied || !SyncPath(BackupFile(name))) return Saved::kUntouched;
    return Saved::kSaved;
}

// The names an earlier backup's checksum list holds.
std::vector<std::string> ListedNames(const std::string &list)
{
    std::vector<std::string> names;
    FILE *fp = fopen(list.c_str(), "re");
    if (!fp) return names;
    char line[512];
    while (fgets(line, sizeof line, fp)) {
        if (line[0] == '#') continue;
        std::istringstream words(line);
        std::string checksum, size, name;
        if (words >> checksum >> size >> name) names.push_back(name);
    }
    fclose(fp);
    return names;
}

// Takes the backup an earlier run made of a whole boot partition as this
// run's: what it holds is restored, an image its list does not name had
// no predecessor. false when there is none.
bool UseEarlierBackup(const UpdtPlan *pPlan, UpdtBackup *pBackup)
{
    using namespace vemo::bootimg;
    struct stat st;
    if (lstat(BackupFile(VEMO_BOOT_CHECKSUM_FILE).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<std::string> listed = ListedNames(BackupFile(VEMO_BOOT_CHECKSUM_FILE));
    for (int i = 0; i < pPlan->nRows; i++) {
        const PATCHINFO &row = pPlan->rows[i];
        if (row.fneedupdate != 1) continue;
        bool saved = lstat(BackupFile(row.file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        bool named = false;
        for (const std::string &n : listed) named = named || n == row.file;
        pBackup->rowSaved[i] = saved ? Saved::kSaved : named ? Saved::kUntouched : Saved::kAbsent;
    }
    pBackup->checksumSaved = Saved::kSaved;
    return true;
}

}  // namespace

extern "C" int VEMOBootBackupImages(const UpdtPlan *pPlan, UpdtBackup *pBackup)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan && NULL != pBackup, 0)) return -1;
    // A restore may only bring back what this run saved.
    for (Saved &s : pBackup->rowSaved) s = Saved::kUntouched;
    pBackup->checksumSaved = Saved::kUntouched;

    // Only images that match the partition's list are worth a backup: after
    // an interrupted run the images are damaged, and the backup that run
    // made of the whole partition is kept and used instead.
    if (VEMOChecksumVerifyDir(VEMO_BOOT_MOUNT) != 0) {
        if (UseEarlierBackup(pPlan, pBackup)) {
            VEMO_LOG("the boot device does not match its checksum list: the backup in %s is kept", BackupDir().c_str());
            return 0;
        }
        VEMO_LOG("the boot device does not match its checksum list and there is no earlier backup");
    }

    // Files of an earlier run must not pass for this run's predecessors.
    std::string dir = BackupDir();
    if (vemo::EntryRemoveTree(dir.c_str()) != 0 || vemo::updt::Run({"/bin/mkdir", "-p", dir}) != 0) {
        VEMO_LOG("fail to create %s.", VEMO_BOOT_BACKUP_DIR);
        return -1;
    }

    for (int i = 0; i < pPlan->nRows; i++) {
        const PATCHINFO &row = pPlan->rows[i];
        if (row.fneedupdate != 1) continue;
        std::string command;
        Saved s = SaveOne(row.file, &command);
        if (row.mandatory && s != Saved::kSaved) {
            if (command.empty())
                command = vemo::CommandText({"/bin/cp", "-f", BootFile(row.file), BackupFile(row.file)});
            VEMO_LOG("fail to backup images. %s", command.c_str());
            return -1;
        }
        pBackup->rowSaved[i] = s;
    }

    // Restored images must come back with the list they were verified by.
    std::string command;
    pBackup->checksumSaved = SaveOne(VEMO_BOOT_CHECKSUM_FILE, &command);
    if (pBackup->checksumSaved == Saved::kUntouched) {
        VEMO_LOG("fail to backup images. %s", command.c_str());
        return -1;
    }
    // The folder's entries too, and the folder's own entry on the volume.
    if (!SyncPath(dir) || !SyncPath(gszVolume)) {
        VEMO_LOG("fail to backup images. sync of %s failed", dir.c_str());
        return -1;
    }
    return 0;
}

// service_volume_change: moves a service's data to another volume.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_fs_info.h"
#include "vemo_service_data.h"
#include "vemo_share.h"
#include "network/vemo_svcdata.h"
#include "vlibc_error.h"

namespace {

constexpr uid_t kDataUid = 1024;
constexpr gid_t kDataGid = 100;

bool IsDir(const std::string &path) { return vemo::DirOpenNoFollow(path.c_str()).valid(); }

// A database folder on an internal volume: copied into the volume's @tmp
// first, then renamed into place, so the target never holds half a copy.
// @tmp is open to every user, so the copy is made inside a folder of
// root's there (@tmp/<name>, mode 0700) and every step after the first
// acts on descriptors: no name in @tmp is followed or trusted.
int MoveThroughTmp(const vemo::svcdata::DataFolder &source, const std::string &target, const std::string &oldVolume)
{
    VOLUME_PATH root;
    if (volume_path_parse(target.c_str(), &root) != 0) {
        VEMO_LOG("Get Volume number failed.");
        return -1;
    }
    const std::string tmpDir = std::string(root.szRoot) + "/@tmp";
    vemo::UniqueFd volume = vemo::DirOpenNoFollow(root.szRoot);
    if (!volume.valid() || (mkdirat(volume.get(), "@tmp", 0777) != 0 && errno != EEXIST)) {
        VEMO_LOG("mkdir tmp dir failed [%s], %m", tmpDir.c_str());
        return -1;
    }
    vemo::UniqueFd tmp = vemo::DirOpenNoFollow(tmpDir.c_str());
    if (!tmp.valid()) {
        VEMO_LOG("mkdir tmp dir failed [%s], %m", tmpDir.c_str());
        return -1;
    }
    const size_t slash = target.find_last_of('/');
    const std::string name = target.substr(slash + 1);
    const std::string tmpCopy = tmpDir + "/" + name;
    const std::string tmpCwd = vemo::ChildDescriptorPath(tmp.get());
    vemo::RunOptions inTmp;
    inTmp.cwd = tmpCwd.c_str();
    if (vemo::RunCommand({"/bin/rm", "-rf", "--", name}, inTmp) != 0) {
        VEMO_LOG_ERRSTATE("Execute [rm -rf %s] failed, %m", tmpCopy.c_str());
        return -1;
    }
    struct stat st;
    vemo::UniqueFd staging;
    if (mkdirat(tmp.get(), name.c_str(), 0700) == 0)
        staging.reset(openat(tmp.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!staging.valid() || fstat(staging.get(), &st) != 0 || st.st_uid != geteuid()) {
        VEMO_LOG("Failed to make a folder of root's at [%s], %m", tmpCopy.c_str());
        return -1;
    }
    // cp -a copies no link it meets as what it leads to; the source is named
    // through its parent's descriptor and the copy lands in the staging
    // folder, the working directory cp gets by descriptor.
    const std::string from = vemo::ChildDescriptorPath(source.parent.get()) + "/" + source.name;
    const std::string stagingCwd = vemo::ChildDescriptorPath(staging.get());
    vemo::RunOptions inStaging;
    inStaging.cwd = stagingCwd.c_str();
    if (vemo::RunCommand({"/bin/cp", "-a", "--", from, "."}, inStaging) != 0 ||
        fstatat(staging.get(), source.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
        VEMO_LOG_ERRSTATE("Execute [cp -a %s %s] failed, %m", source.path.c_str(), tmpCopy.c_str());
        return -1;
    }
    vemo::UniqueFd targetParent = vemo::DirOpenNoFollow(target.substr(0, slash).c_str());
    if (!targetParent.valid() || renameat(staging.get(), source.name.c_str(), targetParent.get(), name.c_str()) != 0) {
        VEMO_LOG("Rename from %s to %s failed, %m", tmpCopy.c_str(), target.c_str());
        return -1;
    }
    unlinkat(tmp.get(), name.c_str(), AT_REMOVEDIR);  // the staging folder, empty now
    if (volume_is_writable(oldVolume.c_str()) == 1) vemo::svcdata::DataFolderRemove(source);
    return 0;
}

}  // namespace

extern "C" int service_volume_change(const VEMO_SERVICE_SETTING *pServ, const char *szNewVolume)
try {
    if (!VEMO_ARG_OK(NULL != pServ, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szNewVolume, 0)) return -1;
    if (!VEMO_ARG_OK(0 != *szNewVolume, 0)) return -1;
    if (pServ->kind == SERVICE_DIR_SHARE) return 0;  // shared folders move with their share
    std::string folder, dbFolder;
    if (pServ->kind == SERVICE_DIR_HIDDEN) {
        folder = std::string("@") + pServ->szName;
    } else if (pServ->kind == SERVICE_DIR_DATABASE) {
        folder = pServ->szName;
        dbFolder = "@database";
        const std::string dbDir = std::string(szNewVolume) + "/" + dbFolder;
        if (fs_mkdir_p(dbDir.c_str(), nullptr, 1, kDataUid, kDataGid, 0755) != 0) {
            VEMO_LOG_ERRSTATE("Failed to prepare dir [%s] ", dbDir.c_str());
            return -1;
        }
    }
    const int tooBig = CheckTargetFolderSize(folder.c_str(), dbFolder.c_str(), pServ->szVolume, szNewVolume);
    if (tooBig != 0) {
        VEMO_LOG("Failed to get check free space. [Volume %s] ", szNewVolume);
        VEMO_SET_ERR(VLIBERR_VOLUME_NO_SPACE);
        return -1;
    }
    const std::string rel = dbFolder.empty() ? folder : dbFolder + "/" + folder;
    const std::string source = std::string(pServ->szVolume) + "/" + rel;
    const std::string target = std::string(szNewVolume) + "/" + rel;
    VOLUME_NUM num;
    if (volume_path_num_parse(szNewVolume, &num) != 1) {
        VEMO_LOG_ERRSTATE("Failed to check volume type: newpath = %s ", szNewVolume);
        return -1;
    }
    if (!IsDir(source)) return fs_mkdir_p(target.c_str(), nullptr, 1, (uid_t)-1, (gid_t)-1, (mode_t)-1);
    // The old volume comes from the service's link: data is moved, and
    // so removed, only from a folder inside a volume.
    vemo::svcdata::DataFolder data;
    if (!vemo::svcdata::DataFolderOpen(source.c_str(), &data)) {
        VEMO_SET_ERR(VLIBERR_MOVE_DATA);
        VEMO_LOG("refuse to move [%s] to [%s]", source.c_str(), target.c_str());
        return -1;
    }
    if (num.volType & (VOLUME_TYPE_USB | VOLUME_TYPE_SATA | 16))
        return VEMOCopyDirToExternal(data.path.c_str(), target.c_str(), 0, nullptr) < 0 ? -1 : 0;
    if (pServ->kind == SERVICE_DIR_DATABASE) {
        if (MoveThroughTmp(data, target, pServ->szVolume) == 0) return 0;
        VOLUME_PATH root;
        if (volume_path_parse(target.c_str(), &root) == 0) {
            const std::string tmpCopy =
                std::string(root.szRoot) + "/@tmp/" + target.substr(target.find_last_of('/') + 1);
            struct stat st;
            if (vemo::EntryStat(tmpCopy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) vemo::EntryRemove(tmpCopy.c_str());
        }
        VEMO_LOG("change database volume from %s to %s failed.", source.c_str(), target.c_str());
        return -1;
    }
    return VEMOShareMove(data.path.c_str(), target.c_str(), 3, nullptr) < 0 ? -1 : 0;
}
VEMO_GUARD_END(-1)

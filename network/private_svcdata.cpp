// The folder of the service links and the service data folders.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "devices/vemo_volume_folder.h"
#include "vemo_service_link.h"
#include "network/vemo_svcdata.h"

namespace vemo::svcdata {

namespace {

constexpr mode_t kLinkFolderMode = 0755;

// Sets the opened folder to root's, mode 0755; false (logged) when it
// cannot be. `made`: just made by this process (nothing to report).
bool RootsOwn(int fd, bool made)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        VEMO_LOG("Failed to stat %s, %m", VEMO_SERVICES_DIR);
        return false;
    }
    if (st.st_uid != 0 || st.st_gid != 0) {
        if (!made)
            VEMO_LOG("%s is owned by %u:%u, given back to root", VEMO_SERVICES_DIR, (unsigned)st.st_uid,
                     (unsigned)st.st_gid);
        if (fchown(fd, 0, 0) != 0) {
            VEMO_LOG("Failed to chown %s, %m", VEMO_SERVICES_DIR);
            return false;
        }
    }
    if ((st.st_mode & 07777) != kLinkFolderMode) {
        if (!made)
            VEMO_LOG("%s had mode %04o, set to %04o", VEMO_SERVICES_DIR, (unsigned)(st.st_mode & 07777),
                     (unsigned)kLinkFolderMode);
        if (fchmod(fd, kLinkFolderMode) != 0) {
            VEMO_LOG("Failed to chmod %s, %m", VEMO_SERVICES_DIR);
            return false;
        }
    }
    return true;
}

}  // namespace

UniqueFd OpenLinkFolder(bool create)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // The folder is made and replaced inside the folder that holds it, held
    // once: what is checked is what is changed.
    std::string name;
    UniqueFd parent = DirOpenParent(VEMO_SERVICES_DIR, &name);
    if (!parent.valid()) return UniqueFd();
    bool made = false;
    // Another round only after something was removed or made meanwhile.
    for (int round = 0; round < 3; ++round) {
        UniqueFd fd(openat(parent.get(), name.c_str(), kFlags));
        if (fd.valid()) {
            if (!RootsOwn(fd.get(), made)) {
                errno = EPERM;
                return UniqueFd();
            }
            return fd;
        }
        if ((errno == ELOOP || errno == ENOTDIR) && !create) {
            VEMO_LOG("%s is no folder, left alone", VEMO_SERVICES_DIR);
            errno = ENOENT;
            return UniqueFd();
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            VEMO_LOG("%s is no folder, replaced", VEMO_SERVICES_DIR);
            if (unlinkat(parent.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
                VEMO_LOG("Failed to remove %s, %m", VEMO_SERVICES_DIR);
                return UniqueFd();
            }
            errno = ENOENT;
        }
        if (errno != ENOENT || !create) return UniqueFd();
        if (mkdirat(parent.get(), name.c_str(), 0700) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            return UniqueFd();
        }
    }
    errno = EAGAIN;
    return UniqueFd();
}

std::string LinkName(const char *linkPath)
{
    static constexpr char kPrefix[] = VEMO_SERVICES_DIR "/";
    constexpr size_t kLen = sizeof kPrefix - 1;
    if (!linkPath || strncmp(linkPath, kPrefix, kLen) != 0) return std::string();
    std::string name(linkPath + kLen);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::string();
    return name;
}

bool DataFolderOpen(const char *target, DataFolder *out)
{
    std::string canonical;
    if (!RemovablePath(target, &canonical)) return false;
    const size_t slash = canonical.rfind('/');
    const std::string parentPath = slash == 0 ? "/" : canonical.substr(0, slash);
    UniqueFd parent = DirOpenNoFollow(parentPath.c_str());
    struct stat st;
    if (!parent.valid() || fstatat(parent.get(), canonical.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode)) {
        VEMO_LOG("refuse to touch [%s]: [%s] is not reached without links, %m", target ? target : "",
                 canonical.c_str());
        return false;
    }
    out->parent = std::move(parent);
    out->name = canonical.substr(slash + 1);
    out->path = canonical;
    return true;
}

int DataFolderRemove(const DataFolder &folder)
{
    const std::string cwd = ChildDescriptorPath(folder.parent.get());
    RunOptions opt;
    opt.cwd = cwd.c_str();
    return RunCommand({"/bin/rm", "-Rf", "--", folder.name}, opt) == 0 ? 0 : -1;
}

}  // namespace vemo::svcdata

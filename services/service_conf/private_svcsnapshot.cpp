// The copies a service change is guarded by.
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vemo_svcsnapshot.h"
#include "vlibc_proc.h"

namespace vemo {

namespace {

// Picks the paths a service change touches and copies, moves or deletes them by running cp, mv and
// rm. SnapshotPaths turns the request's flags into paths, and SnapshotCopyPath names the copy that
// belongs beside each. SnapshotCopy and SnapshotMove both start with PreparePaths, which checks
// the source and then clears the target through SnapshotDelete before the command runs.
constexpr char kFirewallDir[] = "/etc/firewall";
constexpr char kRuleConf[] = "/etc/portforward/rule.conf";

// Both paths trimmed and checked; false (logged) when they cannot be used.
bool PreparePaths(const std::string &source, const std::string &target, std::string &src, std::string &dst)
{
    src = TrimmedText(source);
    dst = TrimmedText(target);
    if (src.empty() || dst.empty()) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    struct stat st;
    // The type is read from the held entry, not by a second lookup of the path; only regular files
    // and directories pass.
    vemo::UniqueFd held = vemo::EntryHold(src.c_str());
    if (!held.valid() || fstat(held.get(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        VEMO_LOG_ERRSTATE("Source path is not valid (src path: %s)", src.c_str());
        return false;
    }
    if (S_ISREG(st.st_mode) && dst.back() == '/') {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("source/target must both be folder or file");
        return false;
    }
    // An existing target folder has to go first, or cp and mv would put the source inside it
    // instead of in its place. Done last, so a rejected source leaves the target untouched.
    return SnapshotDelete(dst);
}

}  // namespace

bool SnapshotPaths(const VEMO_SERVICE_CONF_REQ *pReq, std::vector<std::string> &paths)
{
    // One of the low four flag bits must be set, and 0x4, which selects a definition directory,
    // also needs a location.
    if (!pReq || !(pReq->op_flags & 0xF) ||
        ((pReq->op_flags & 0x4) && !(pReq->location & (SERVICE_CONF_LOC_SYSTEM | SERVICE_CONF_LOC_PACKAGE)))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    paths.clear();
    if ((pReq->op_flags & 0x4) && pReq->location == SERVICE_CONF_LOC_SYSTEM) paths.push_back(SERVICE_CONF_DIR_SYSTEM);
    if ((pReq->op_flags & 0x4) && pReq->location == SERVICE_CONF_LOC_PACKAGE) paths.push_back(SERVICE_CONF_DIR_PACKAGE);
    if (pReq->op_flags & 0x1) paths.push_back(kFirewallDir);
    if (pReq->op_flags & 0x2) paths.push_back(kRuleConf);
    return true;
}

// The process id keeps the copies of two running processes apart: for process 123, "/etc/firewall"
// becomes "/etc/firewall.tmp.123". AllSnapshotCopies depends on the same id, so it finds only the
// names of its own process.
std::string SnapshotCopyPath(const std::string &path) { return path + ".tmp." + std::to_string(getpid()); }

std::vector<std::string> AllSnapshotCopies()
{
    // All four possible names, whether or not the copies were made; SnapshotDelete accepts a path
    // that does not exist.
    return {SnapshotCopyPath(SERVICE_CONF_DIR_SYSTEM), SnapshotCopyPath(SERVICE_CONF_DIR_PACKAGE),
            SnapshotCopyPath(kFirewallDir), SnapshotCopyPath(kRuleConf)};
}

bool SnapshotCopy(const std::string &source, const std::string &target)
{
    std::string src, dst;
    if (!PreparePaths(source, target, src, dst)) return false;
    // The null pointer ends the argument list; the cast gives it pointer type in a variadic call.
    if (VLIBCProcExec("/bin/cp", "-rf", src.c_str(), dst.c_str(), static_cast<const char *>(nullptr)) != 0) {
        VEMO_LOG_ERRSTATE("Failed to cp -rf %s %s", src.c_str(), dst.c_str());
        return false;
    }
    return true;
}

bool SnapshotMove(const std::string &source, const std::string &target)
{
    std::string src, dst;
    if (!PreparePaths(source, target, src, dst)) return false;
    if (VLIBCProcExec("/bin/mv", "-f", src.c_str(), dst.c_str(), static_cast<const char *>(nullptr)) != 0) {
        VEMO_LOG_ERRSTATE("Failed to mv -f %s %s", src.c_str(), dst.c_str());
        return false;
    }
    return true;
}

bool SnapshotDelete(const std::string &path)
{
    if (path.empty()) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    struct stat st;
    // Nothing there counts as success, which PreparePaths relies on when the target is new.
    if (vemo::EntryStat(path.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
    if (VLIBCProcExec("/bin/rm", "-rf", path.c_str(), static_cast<const char *>(nullptr)) != 0) {
        VEMO_LOG_ERRSTATE("Failed to rm -rf %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace vemo

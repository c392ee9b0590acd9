// Helpers of the domain user and group lists: kinds, builder pid files,
// domain names.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"
#include "vlibc_info.h"
#include "vlibc_proc.h"

namespace vemo::domain {

namespace {
// Tracks the background builders of the domain lists through pid files and holds the name and file
// checks around them. A builder records itself with WriteBuilderPid, TrustedBuilderPid decides
// whether that record still counts, and StopBuilder acts on the answer. The table is indexed by
// kind, 0 for users and 1 for groups, so its order must stay.
const ListKind kKinds[] = {
    {"user", "/tmp/domain_user.pid", "/usr/vemo/etc/private/domain_user", "/usr/vemo/etc/private/.db.domain_user"},
    {"group", "/tmp/domain_group.pid", "/usr/vemo/etc/private/domain_group", "/usr/vemo/etc/private/.db.domain_group"},
};
}  // namespace

// Other kinds give null, so a caller with an unchecked number has to test the result.
const ListKind *KindOf(int kind) { return kind == 0 || kind == 1 ? &kKinds[kind] : nullptr; }

int TrustedBuilderPid(const char *pid_file)
{
    if (!Present(pid_file)) return 0;
    // The file is in /tmp: only root's own file with one name is read.
    int pid = 0;
    if (UniqueFile fp{FixedFileFopenRead(pid_file)}) {
        unsigned value = 0;
        // The limit is the largest int; above it the cast could give a negative pid, which kill
        // takes as a process group.
        if (fscanf(fp.get(), "%u\n", &value) == 1 && value <= 0x7fffffffu) pid = static_cast<int>(value);
    }
    // Signal 0 only tests that the process exists. It must also lead its own group, because
    // StopBuilder signals the whole group.
    if (pid > 1 && kill(pid, 0) == 0 && getpgid(pid) == pid) return pid;
    VEMO_LOG("remove stale builder pid file %s", pid_file);
    EntryRemove(pid_file);
    return 0;
}

void StopBuilder(const char *pid_file)
{
    int pid = TrustedBuilderPid(pid_file);
    if (pid > 1) {
        // The negative pid reaches the builder and the processes it started in its group.
        kill(-pid, SIGTERM);
        // The builder is our child only when this process started it;
        // otherwise wait until it is gone.
        if (waitpid(pid, nullptr, 0) != pid) {
            // At most 50 rounds of 0.1 seconds, so about 5 seconds; after that the pid file goes
            // even if the process is still there.
            for (int i = 0; i < 50 && kill(pid, 0) == 0; i++) usleep(100000);
        }
    }
    EntryRemove(pid_file);
}

// Stores the caller's own pid, so the caller must lead its process group, or TrustedBuilderPid
// will take the file as stale and remove it.
int WriteBuilderPid(const char *pid_file)
{
    UniqueFd fd = FixedFileOpenWrite(pid_file, O_WRONLY | O_TRUNC, 0644);
    if (!fd.valid()) return -1;
    const std::string text = std::to_string(getpid()) + "\n";
    return WriteFull(fd.get(), text.data(), text.size()) ? 0 : -1;
}

bool Present(const char *path)
{
    struct stat st;
    return EntryStat(path, &st) == 0;
}

bool UsableDomainName(std::string_view name)
{
    // Names such as "..", ".db" or "a/b" are refused, while "CORP.LOCAL" passes.
    bool ok = !name.empty() && name[0] != '.';
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/') ok = false;
    }
    if (!ok) VEMO_LOG("skip domain name [%.*s]", static_cast<int>(name.size()), name.data());
    return ok;
}

bool TrustDomainSupported()
{
    if (VLIBCConfSupportCheck("supporttrustdomain") == 1) return true;
    VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
    return false;
}

bool TrustInfoReady(vemo::SourcePos where)
{
    if (!TrustDomainSupported() || !wins_is_ads()) return false;
    if (!Present(kTrustInfo)) {
        syslog(LOG_ERR, "%s:%d trust domain info miss", where.file, where.line);
        return false;
    }
    return true;
}

void RemoveByPrefix(std::string_view prefix)
{
    UniqueFd fd = DirOpenNoFollow(kPrivateDir);
    DIR *dir = fd.valid() ? fdopendir(fd.get()) : nullptr;
    if (!dir) return;
    // The open directory now owns the descriptor and closedir closes it; without the release it
    // would be closed twice. When fdopendir fails, fd still closes it.
    fd.release();
    while (struct dirent *e = readdir(dir)) {
        std::string_view name(e->d_name);
        // The match is on the beginning only, so ".db.domain_user" also takes longer names that
        // start with it.
        if (name.substr(0, prefix.size()) == prefix) unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
}

}  // namespace vemo::domain

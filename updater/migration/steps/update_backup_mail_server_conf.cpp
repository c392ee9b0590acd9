// UpdateBackupMailServerConf: keeps a copy of the old mail server files for
// the mail package, which converts them.
//
// The copy is of the files as the old build left them: a file OldConf holds
// already (an earlier run of the same upgrade kept it) is never copied over
// again. Each copy is made under a temporary name and takes its own name
// only when whole, so a power cut never leaves a part of a file there.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_proc.h"

namespace {

constexpr char kOldConfDir[] = "/usr/vemo/etc/packages/MailServer/OldConf";

const struct {
    const char *source;
    const char *name;
} kFiles[] = {
    {"/usr/vemo/mailhall/etc/aliases", "aliases"},
    {"/usr/vemo/mailhall/etc/main.cf", "main.cf"},
    {"/usr/vemo/mailhall/etc/master.cf", "master.cf"},
    {"/usr/vemo/mailhall/etc/dovecot.conf", "dovecot.conf"},
};

// Copies the source into OldConf unless it is kept there already. False
// when the copy was wanted and could not be made.
bool Keep(const char *szSource, const char *szName)
{
    const std::string dest = std::string(kOldConfDir) + "/" + szName;
    struct stat st;
    if (lstat(dest.c_str(), &st) == 0) return true;  // the first run's copy
    if (lstat(szSource, &st) != 0) return true;      // nothing to keep
    const std::string part = dest + ".part";
    unlink(part.c_str());
    int rc = VLIBCProcExec("/bin/cp", szSource, part.c_str(), nullptr);
    bool ok = rc == 0;
    if (ok) {
        vemo::UniqueFd fd(open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        ok = fd.valid() && fsync(fd.get()) == 0 && rename(part.c_str(), dest.c_str()) == 0;
        // The new name reaches the medium with its folder.
        if (ok && !vemo::SyncFolderOf(dest.c_str())) VEMO_LOG("sync the folder of [%s] failed (%m)", dest.c_str());
    }
    if (!ok) unlink(part.c_str());
    return ok;
}

}  // namespace

extern "C" int UpdateBackupMailServerConf(void)
try {
    if (vemo::RunCommand({"/bin/mkdir", "-p", kOldConfDir}) != 0) VEMO_LOG("backup aliases failed.");
    for (auto &f : kFiles)
        if (!Keep(f.source, f.name)) VEMO_LOG("backup %s failed.", f.name);
    return 0;
}
VEMO_GUARD_END(0)

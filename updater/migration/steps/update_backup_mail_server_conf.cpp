// UpdateBackupMailServerConf: keeps a copy of the old mail server files for
// the mail package, which converts them.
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

}  // namespace

extern "C" int UpdateBackupMailServerConf(void)
{
    return vemo::Guarded(0, [] {
        if (vemo::RunCommand({"/bin/mkdir", "-p", kOldConfDir}) != 0) VEMO_LOG("backup aliases failed.");
        for (auto &f : kFiles) {
            // A missing source is no failure: cp only reports it.
            int rc = VLIBCProcExec("/bin/cp", f.source, "/usr/vemo/etc/packages/MailServer/OldConf/", nullptr);
            if (rc < 0 || rc == 255) VEMO_LOG("backup %s failed.", f.name);
        }
        return 0;
    });
}

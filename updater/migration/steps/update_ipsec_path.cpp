// UpdateIPSecPath: moves the IPsec program, libraries and helpers from
// /usr/local to the system paths.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"

namespace {

void Remove(const char *path) { vemo::RunCommand({"/bin/rm", "-rf", path}); }
void Move(const char *from, const char *to) { vemo::RunCommand({"/bin/mv", from, to}); }

// Keeps the system copy when there is one, else moves the old copy there.
void MoveDir(const char *systemDir, const char *oldDir)
{
    if (VLIBCFileCheckDir(systemDir)) Remove(oldDir);
    else if (VLIBCFileCheckDir(oldDir)) Move(oldDir, systemDir);
}

}  // namespace

extern "C" int UpdateIPSecPath(void)
try {
    if (VLIBCFileExist("/usr/sbin/ipsec")) Remove("/usr/local/sbin/ipsec");
    else if (VLIBCFileExist("/usr/local/sbin/ipsec")) Move("/usr/local/sbin/ipsec", "/usr/sbin/ipsec");
    if (!VLIBCFileCheckDir("/usr/vemo/ipsec")) vemo::RunCommand({"/bin/mkdir", "-p", "/usr/vemo/ipsec"});
    MoveDir("/usr/vemo/ipsec/lib", "/usr/local/lib/ipsec");
    MoveDir("/usr/vemo/ipsec/libexec", "/usr/local/libexec/ipsec");
    return 0;
}
VEMO_GUARD_END(0)

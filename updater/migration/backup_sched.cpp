// The backup kinds of the schedule moves.
#include "updater/migration/backup_sched.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "private/vemo_log.h"

namespace vemo::migrate {

namespace {

constexpr char kLunFile[] = "/usr/vemo/etc/lunbkp/lunbkptask.conf";

// Each szFormat takes the program first and the section name second, inside double quotes:
// kBackupNet with section job1 gives /usr/vemo/bin/vemonetbkp -a "job1". The two LUN kinds share
// file, program and format, so only the code and szAction tell them apart.
const BackupKind kKinds[] = {
    {kBackupLocal, "/etc/vemolocalbkp.conf", "/usr/vemo/bin/vemolocalbkp", "%s -a \"%s\"",
     "VEMO.VUI.BackupApp.LocalBackup", "#tree:leaf_usbbkp#"},
    {kBackupNet, "/etc/vemonetbkp.conf", "/usr/vemo/bin/vemonetbkp", "%s -a \"%s\"", "VEMO.VUI.BackupApp.NetBackup",
     "#netbackup:netbkp_subject#"},
    {kBackupS3, "/etc/vemonetbkps3.conf", "/usr/vemo/bin/vemonetbkps3", "%s --s3add \"%s\"",
     "VEMO.VUI.BackupApp.S3Backup", "#netbackup:netbkp_s3_main_subject#"},
    {kBackupLocalLun, kLunFile, "/usr/vemo/bin/vemolunbkp", "%s --eq \"%s\"", "VEMO.VUI.BackupApp.LUNBackup",
     "#lunbkp:local_lunbkp#"},
    {kBackupNetLun, kLunFile, "/usr/vemo/bin/vemolunbkp", "%s --eq \"%s\"", "VEMO.VUI.BackupApp.LUNBackup",
     "#lunbkp:net_lunbkp#"},
};

}  // namespace

const BackupKind *BackupKindOf(int code)
{
    for (const auto &k : kKinds)
        if (k.code == code) return &k;
    return nullptr;
}

bool BackupCommand(const BackupKind &kind, const char *szSection, std::string &cmd)
{
    // The name ends up between double quotes, where a shell still acts on these four characters.
    // Such a name is refused, not escaped.
    if (strpbrk(szSection, "\"\\$`")) {
        VEMO_LOG("Backup task [%s] cannot be put in a command, skipped", szSection);
        return false;
    }
    std::vector<char> buf(1024);
    int n = snprintf(buf.data(), buf.size(), kind.szFormat, kind.szProgram, szSection);
    // snprintf returns the length it needed without the NUL, so 1023 still fits and 1024 already
    // means a cut command. cmd is assigned only after this test and keeps its old content on
    // failure.
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) {
        VEMO_LOG("Backup task [%s] cannot be put in a command, skipped", szSection);
        return false;
    }
    cmd = buf.data();
    return true;
}

}  // namespace vemo::migrate

// Fixtures of the share tests: the account sources behind the user and
// group caches, smb.conf and the share database.
#ifndef SHARES_FIXTURE_H
#define SHARES_FIXTURE_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "testkit.h"
#include "vemo_share.h"

namespace shares_test {

// Users alice, bob and carol; groups users (everyone), staff (alice) and
// users2 (bob).
inline void WriteAccounts(const std::string &extraPasswd = "")
{
    using vemo::test::WriteFile;
    WriteFile("/etc/passwd",
              "alice:x:1026:100::/var/services/homes/alice:/bin/sh\n"
              "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n"
              "carol:x:1028:100::/var/services/homes/carol:/bin/sh\n" +
                  extraPasswd);
    WriteFile("/etc/shadow", "alice:*:15000::::::\nbob:*:15000::::::\ncarol:*:15000::::::\n", 0600);
    WriteFile("/etc/vemouser.conf", "");
    WriteFile("/usr/vemo/etc/private/smbpasswd", "", 0600);
    WriteFile("/etc/vemoappprivilege.conf", "");
    WriteFile("/etc/group", "users:x:100:alice,bob,carol\nstaff:x:101:alice\nusers2:x:102:bob\n");
    WriteFile("/etc/group_desc", "");
    WriteFile("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    WriteFile("/etc/vemoinfo.conf", "");
}

// Removes the user and group cache files, so that the next open builds
// them from the sources.
inline void DropAccountCaches()
{
    for (const char *kind : {"name", "misc", "shadow", "smb", "uid", "appprivilege"})
        unlink((std::string("/tmp/.db.user.") + kind + ".3810").c_str());
    for (const char *kind : {"name", "id", "desc"}) unlink((std::string("/tmp/.db.group.") + kind + ".3810").c_str());
}

// One share section in the form the dump writes.
inline std::string Section(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name +
           "]\n\tinvalid users=nobody,nobody\n\tvalid users=nobody,nobody\n\tcomment=\"\"\n\tpath=" + path +
           "\n\tguest ok=yes\n\tbrowseable=yes\n" + extra +
           "\tread list=nobody,nobody\n\twrite list=nobody,nobody\n\twriteable=yes\n";
}

inline void WriteSmbConf(const std::string &content) { vemo::test::WriteFile(VEMO_SHARE_SMB_CONF, content); }

using vemo::test::DbVerifies;
using vemo::test::Inode;
using vemo::test::Touch;

// db5.3_dump -p of a file (printable keys and values).
inline std::string Dump(const std::string &path)
{
    return vemo::test::ShellOutput("db5.3_dump -p " + path + " 2>/dev/null");
}

}  // namespace shares_test

#endif

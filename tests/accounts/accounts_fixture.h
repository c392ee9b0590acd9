// Fixture sources of the user and group caches, shared by the account tests.
#ifndef ACCOUNTS_FIXTURE_H
#define ACCOUNTS_FIXTURE_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace accounts_test {

// Gives the account tests a known set of account files. Sources holds a default text for each
// file, and WriteSources puts them at their system paths, replacing what is there. A test changes
// the fields it cares about and leaves the rest at their defaults. The kind lists and the two path
// helpers serve to find the cache files built from these sources.
inline const char *const kCacheKinds[] = {"name", "misc", "shadow", "smb", "uid", "appprivilege"};
inline const char *const kGroupKinds[] = {"name", "id", "desc"};

// The kind becomes part of the name: "uid" gives /tmp/.db.user.uid.3810.
inline std::string UserCacheFile(const std::string &kind) { return "/tmp/.db.user." + kind + ".3810"; }
inline std::string GroupCacheFile(const std::string &kind) { return "/tmp/.db.group." + kind + ".3810"; }

// The defaults fit together: both users have primary group 100, which is the group "users" below.
// Change one text and the others may need the same change.
struct Sources {
    std::string passwd =
        "alice:x:1026:100:Smith;, John:/var/services/homes/alice:/bin/sh\n"
        "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n";
    // The aging fields are empty for alice and filled for bob, so both forms get parsed.
    std::string shadow =
        "alice:$6$s$h:15000::::::\n"
        "bob:$6$t$k:15000:0:99999:7:::\n";
    std::string userConf = "alice:7:some text\n";
    std::string smbPasswd;
    std::string appPrivilege;
    std::string group = "users:x:100:\n";
    std::string groupDesc = "users:System default group\n";
};

// Writes the sources, the name-service switch ("files") and an empty
// vemoinfo.conf.
inline void WriteSources(const Sources &s = {})
{
    using vemo::test::WriteFile;
    WriteFile("/etc/passwd", s.passwd);
    WriteFile("/etc/shadow", s.shadow, 0600);
    WriteFile("/etc/vemouser.conf", s.userConf);
    WriteFile("/usr/vemo/etc/private/smbpasswd", s.smbPasswd, 0600);
    WriteFile("/etc/vemoappprivilege.conf", s.appPrivilege);
    WriteFile("/etc/group", s.group);
    WriteFile("/etc/group_desc", s.groupDesc);
    WriteFile("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    WriteFile("/etc/vemoinfo.conf", "");
}

using vemo::test::DbVerifies;
using vemo::test::Inode;
using vemo::test::Touch;

}  // namespace accounts_test

#endif

// smb.conf as the share database reads it: whatever the file holds, the
// build must not fault, and the smb.conf the dump writes must read back to
// the same file (dump, rebuild, dump gives the same text).
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "fuzz_kit.h"
#include "vemo_share.h"

namespace {

bool Accounts()
{
    vemo::fuzz::WriteInput("/etc/passwd", "alice:x:1026:100::/:/bin/sh\nbob:x:1027:100::/:/bin/sh\n");
    vemo::fuzz::WriteInput("/etc/shadow", "alice:*:15000::::::\nbob:*:15000::::::\n");
    vemo::fuzz::WriteInput("/etc/vemouser.conf", "");
    vemo::fuzz::WriteInput("/usr/vemo/etc/private/smbpasswd", "");
    vemo::fuzz::WriteInput("/etc/vemoappprivilege.conf", "");
    vemo::fuzz::WriteInput("/etc/group", "users:x:100:alice,bob\n");
    vemo::fuzz::WriteInput("/etc/group_desc", "");
    vemo::fuzz::WriteInput("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    return true;
}

// Builds the database afresh from smb.conf and dumps it; the new smb.conf,
// or false when there was nothing to dump.
bool RebuildAndDump(std::string &out)
{
    unlink(VEMO_SHARE_DB_PATH);
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    if (!db) return false;
    int ret = VEMOShareDBDump(db);
    VEMOShareDBClose(db);
    if (ret != 0) return false;
    FILE *fp = fopen(VEMO_SHARE_SMB_CONF, "re");
    if (!fp) abort();
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
    fclose(fp);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = Accounts();
    (void)ready;
    vemo::fuzz::WriteInput(VEMO_SHARE_SMB_CONF, std::string_view(reinterpret_cast<const char *>(data), size));
    std::string first, second;
    if (!RebuildAndDump(first)) return 0;
    if (!RebuildAndDump(second) || first != second) abort();
    return 0;
}

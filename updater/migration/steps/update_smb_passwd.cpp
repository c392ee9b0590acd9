// UpdateSmbPasswd: drops the system accounts (uid up to 1023) from the Samba
// password file. Its lines hold password hashes: none is ever logged.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"

namespace {

constexpr char kSmbPasswd[] = "/usr/vemo/etc/private/smbpasswd";

// True for an entry of a system account: the uid field after the first
// ':' is a decimal number (no digits read as 0) that fits in 32 bits, ends
// at the next ':' and is at most 1023.
bool IsSystemAccount(const std::string &line, size_t from)
{
    size_t colon = line.find(':', from);
    if (colon == std::string::npos) return false;
    uint64_t uid = 0;
    size_t at = colon + 1;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; at++) {
        uid = uid * 10 + static_cast<unsigned>(line[at] - '0');
        if (uid > UINT32_MAX) return false;
    }
    return at < line.size() && line[at] == ':' && uid <= 1023;
}

}  // namespace

extern "C" int UpdateSmbPasswd(void)
try {
    FILE *in = fopen(kSmbPasswd, "re");
    if (!in) return -1;
    std::string tmp = std::string(kSmbPasswd) + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        VEMO_LOG("mkstemp tmpfile failed, %m");
        fclose(in);
        return -1;
    }
    FILE *out = fdopen(fd, "we");
    if (!out) {
        VEMO_LOG("open tmpfile failed, %m");
        close(fd);
        unlink(tmp.c_str());
        fclose(in);
        return -1;
    }
    int ret = 0;
    int lineNo = 0;
    std::string line;
    while (vemo::ReadLine(in, line)) {
        lineNo++;
        size_t first = line.find_first_not_of(" \t");
        bool entry = first != std::string::npos && line[first] != '\n' && line[first] != '\r' && line[first] != '#';
        if (entry && IsSystemAccount(line, first)) continue;
        if (!vemo::WriteText(out, line)) VEMO_LOG("fputs failed (%m) line %d", lineNo);
    }
    if (ferror(in)) {
        VEMO_LOG("read smbpasswd failed (%m) %d", lineNo);
        ret = -1;
    }
    if (fflush(out) != 0 || ferror(out) || fsync(fileno(out)) != 0) {
        VEMO_LOG("write [%s] failed (%m) %d", tmp.c_str(), lineNo);
        ret = -1;
    }
    if (fclose(out) != 0 && ret == 0) {
        VEMO_LOG("write [%s] failed (%m) %d", tmp.c_str(), lineNo);
        ret = -1;
    }
    fclose(in);
    if (ret == 0 && rename(tmp.c_str(), kSmbPasswd) != 0) {
        VEMO_LOG("rename [%s] failed (%m)", tmp.c_str());
        ret = -1;
    }
    // The new name reaches the medium with its folder.
    if (ret == 0 && !vemo::SyncFolderOf(kSmbPasswd)) VEMO_LOG("sync the folder of [%s] failed (%m)", kSmbPasswd);
    if (ret != 0) unlink(tmp.c_str());
    return ret;
}
VEMO_GUARD_END(-1)

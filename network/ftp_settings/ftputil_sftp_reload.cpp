// ftputil_sftp_reload: signals the processes of the stand-alone SFTP daemon.
#include <errno.h>
#include <glob.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_number.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_by_name_allowed.h"
#include "vemo_ftp_settings.h"

namespace {

// The pid of a "/proc/<pid>/cmdline" path, or 0.
pid_t PidOfPath(const char *path)
{
    const char *digits = path + strlen("/proc/");
    uint64_t pid = 0;
    size_t used = 0;
    // For "/proc/123/cmdline" three digits are used and digits[3] is the slash. The upper bound
    // keeps the cast within pid_t. Pids 0 and 1 are refused, since kill with 0 would signal the
    // caller's own process group and 1 is init.
    if (!vemo::ParseLeadingDecimal(digits, 0x7fffffff, pid, &used) || digits[used] != '/' || pid <= 1) return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace

extern "C" int ftputil_sftp_reload(void)
{
    glob_t g;
    // Zeroed so that globfree can be called on every way out.
    memset(&g, 0, sizeof g);
    int err = glob("/proc/[0-9]*/cmdline", 0, nullptr, &g);
    if (err == GLOB_NOMATCH) {
        globfree(&g);
        return 0;
    }
    if (err != 0) {
        VEMO_LOG("Failed to glob. err=%d", err);
        globfree(&g);
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    for (size_t i = 0; i < g.gl_pathc; i++) {
        const char *path = g.gl_pathv[i];
        vemo::UniqueFile fp(vemo::network::ProcFileOpen(path));
        // A process may end between the glob and the open, so a failed open skips that one and the
        // scan goes on.
        if (!fp) {
            VEMO_LOG("Failed to fopen [%s]. err=%m", path);
            continue;
        }
        // The first argument of the command line: the daemon's title.
        char title[1024];
        if (!fgets(title, sizeof title, fp.get())) continue;
        // Arguments in cmdline are separated by NUL bytes, so both tests see only the first one.
        // It has to begin with "sftpd:" and also contain "internal-sftp".
        if (strncmp(title, "sftpd:", 6) != 0 || !strstr(title, "internal-sftp")) continue;
        pid_t pid = PidOfPath(path);
        if (pid > 0) kill(pid, SIGHUP);
    }
    globfree(&g);
    return 0;
}

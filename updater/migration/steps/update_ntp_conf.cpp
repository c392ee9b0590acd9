// UpdateNtpConf: reworks /etc/ntp.conf around one preferred server and drops
// the old ntpdate schedule.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"
#include "vemo_time.h"
#include "vlibc_file.h"

namespace {

// The NTP local-clock reference, for a file without any server.
constexpr char kLocalClock[] = "server 127.127.1.0 prefer";
constexpr char kPool[] = "/etc/ntp.conf.pool";

// The first line of ntp.conf that matches the pattern, whole (no line is
// longer than the file). 1 found, 0 none, -1 the file cannot be read.
int GetWholeLine(const char *szPattern, std::string &line)
{
    struct stat st;
    if (stat(VEMO_NTP_CONF, &st) != 0) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::vector<char> buf(static_cast<size_t>(st.st_size) + 1);
    int got = VLIBCFileGetLine(VEMO_NTP_CONF, szPattern, buf.data(), buf.size(), 0);
    if (got > 0) {
        line.assign(buf.data());
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return got < 0 ? -1 : got > 0;
}

// One rewrite: every server line goes and the chosen one takes the place of
// the line that holds "prefer", or is added at the end. A power cut leaves
// the old servers or the new one, never none.
int PutPreferred(const std::string &chosen)
{
    return vemo::RewriteFile(VEMO_NTP_CONF, [&](vemo::RewriteStreams &s) {
        std::string line, last;
        bool placed = false;
        while (s.ReadLine(line)) {
            if (VLIBCFileLineMatch(line.c_str(), "server", 0)) continue;
            if (!placed && VLIBCFileLineMatch(line.c_str(), "prefer", 0)) {
                s.Write(chosen + "\n");
                placed = true;
            } else {
                s.Write(line);
            }
            last = line;
        }
        if (!placed) {
            if (!vemo::EndsLine(last)) s.Write("\n");
            s.Write(chosen + "\n");
        }
        return vemo::REWRITE_COMMIT;
    });
}

}  // namespace

extern "C" int UpdateNtpConf(void)
try {
    if (crontab_update_crontab("/usr/sbin/ntpdate", nullptr, 0) < 0)
        VEMO_LOG_ERRSTATE("Failed to remove ntpdate in /etc/crontab.");
    if (!VLIBCFileExist(VEMO_NTP_CONF)) return 0;

    for (const char *szKey : {"logfile", "fudge", "driftfile"})
        if (time_update_conf(szKey, nullptr) < 0) VEMO_LOG_ERRSTATE("Failed to remove %s in /etc/ntp.conf.", szKey);

    // The preferred server is read whole, whatever its length; when it
    // cannot be read, the owner's server lines stay as they are.
    std::string chosen;
    bool known = true;
    int got = GetWholeLine("prefer", chosen);
    if (got < 0) {
        VEMO_LOG_ERRSTATE("Failed to get prefer line in /etc/ntp.conf.");
        known = false;
    } else if (got == 0) {
        std::string server;
        got = GetWholeLine("server", server);
        if (got < 0) {
            VEMO_LOG_ERRSTATE("Failed to get server line in /etc/ntp.conf.");
            known = false;
        } else if (got > 0) {
            chosen = server + " prefer";
        } else {
            chosen = kLocalClock;  // never leave the file without a server
        }
    }
    if (known && PutPreferred(chosen) < 0) VEMO_LOG_ERRSTATE("Failed to insert prefer server in /etc/ntp.conf.");

    if (time_update_conf("includefile /etc/ntp.conf.pool", nullptr) < 0)
        VEMO_LOG("Failed to remove includefile /etc/ntp.conf.pool");
    else unlink(kPool);
    return 0;
}
VEMO_GUARD_END(0)

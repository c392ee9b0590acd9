// service_pppoe_conf_get: reads the PPPoE interface, account name and secret.
#include <stdio.h>
#include <string.h>

#include <string>

#include "vemo_daemon_ctrl.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"

namespace {

// Takes the interface and stored account name from pppoe.conf, then the secret from the
// pap-secrets line whose client is that name. A result of 0 can also mean a partly filled record:
// user and password stay empty when no account is stored or no line matches.
const char kPppoeConf[] = "/etc/ppp/pppoe.conf";
const char kPapSecrets[] = "/etc/ppp/pap-secrets";

// The stored account name without the backslash written before each '#'.
std::string Unescape(const char *stored)
{
    std::string name;
    for (const char *p = stored; *p; p++) {
        // Only a backslash right before '#' is dropped: a\#b gives a#b, while a\b stays as it is.
        if (p[0] == '\\' && p[1] == '#') continue;
        name += *p;
    }
    return name;
}

}  // namespace

extern "C" int service_pppoe_conf_get(PPPOE_CONF *pConf)
{
    if (!pConf) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) bad parameter PPPoEConf", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(pConf, 0, sizeof *pConf);
    if (VLIBCFileGetKeyValue(kPppoeConf, "ETH", pConf->ETH, sizeof pConf->ETH, 0) <= 0) {
        VEMO_LOG_ERRSTATE("Failed to get PPPoE ETH setting.");
        return -1;
    }
    char stored[256] = "";
    int got = VLIBCFileGetKeyValue(kPppoeConf, "USER", stored, sizeof stored, 0);
    if (got < 0) {
        VEMO_LOG_ERRSTATE("Failed to get PPPoE USER setting.");
        return -1;
    }
    if (got == 0 || !stored[0]) return 0;

    vemo::UniqueFile fp(vemo::OpenTextFile(kPapSecrets));
    if (!fp) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to open %s", __func__, __LINE__, kPapSecrets);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    char line[512];
    while (fgets(line, sizeof line, fp.get())) {
        if (line[0] == '#') continue;
        // The line is split at its first '*', so "bob * pw" gives the client "bob" and the secret
        // "pw".
        char *star = strchr(line, '*');
        if (!star) continue;
        std::string client(line, star - line);
        VLIBCStrTrimSpace(client.data(), nullptr);
        // Trimming works on the buffer and leaves the string's size alone, so the size is cut to
        // the new terminator; otherwise the comparison would fail.
        client.resize(strlen(client.c_str()));
        // Both sides are still in their escaped form here; only the name handed to the caller is
        // unescaped.
        if (client != stored) continue;
        std::string secret(star + 1);
        VLIBCStrTrimSpace(secret.data(), nullptr);
        secret.resize(strlen(secret.c_str()));
        if (secret.size() >= sizeof pConf->password) {
            // A cut secret would be a wrong one: give none rather than that.
            VEMO_LOG("The PPPoE secret in %s is longer than %zu characters", kPapSecrets, sizeof pConf->password - 1);
            // This clears the interface read earlier as well.
            memset(pConf, 0, sizeof *pConf);
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        snprintf(pConf->user, sizeof pConf->user, "%s", Unescape(stored).c_str());
        memcpy(pConf->password, secret.c_str(), secret.size() + 1);
        break;
    }
    return 0;
}

// ftputil_ftp_config_get: the FTP settings of /etc/vemoinfo.conf.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "network/vemo_ftpinfo.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_ftp_settings.h"

namespace {

using vemo::ftp::IsYes;
using vemo::ftp::kValueSize;
using vemo::ftp::ReadInfo;

// Fills an FTP settings record key by key. Each typed reader passes through ReadInfo and leaves
// its output alone when the read fails, and the main function then stops with -1. The SSL mode and
// the FXP switch are exceptions, because there a failed read counts as an empty value.
bool ReadYes(const char *key, int *out)
{
    char value[kValueSize];
    if (!ReadInfo(key, value, sizeof value)) return false;
    *out = IsYes(value) ? 1 : 0;
    return true;
}

bool ReadLong(const char *key, long *out)
{
    char value[kValueSize];
    if (!ReadInfo(key, value, sizeof value)) return false;
    *out = vemo::LeadingSignedInt(value);
    return true;
}

bool ReadInt(const char *key, int *out)
{
    long value = 0;
    if (!ReadLong(key, &value)) return false;
    *out = static_cast<int>(value);
    return true;
}

// The SSL mode; the keys are only looked at for a value.
int SslMode()
{
    char enableSsl[kValueSize], runFtpd[kValueSize], onlySsl[kValueSize];
    // The results can be ignored because ReadInfo empties the buffer when it fails, so a failed
    // read looks like a missing key.
    ReadInfo("ftpenablessl", enableSsl, sizeof enableSsl);
    ReadInfo("runftpd", runFtpd, sizeof runFtpd);
    if (!IsYes(runFtpd)) return FTP_SSL_NOT_RUNNING;
    // A non-empty ftpenablessl decides alone, and ftponlyssl is consulted only without it. The
    // words are compared with case, so "Both" matches none of them and gives FTP_SSL_NOT_RUNNING.
    if (enableSsl[0]) {
        if (strcmp(enableSsl, "nosecure") == 0) return FTP_SSL_PLAIN_ONLY;
        if (strcmp(enableSsl, "onlysecure") == 0) return FTP_SSL_SECURE_ONLY;
        if (strcmp(enableSsl, "both") == 0) return FTP_SSL_BOTH;
        return FTP_SSL_NOT_RUNNING;
    }
    ReadInfo("ftponlyssl", onlySsl, sizeof onlySsl);
    return IsYes(onlySsl) ? FTP_SSL_SECURE_ONLY : FTP_SSL_BOTH;
}

}  // namespace

extern "C" int ftputil_ftp_config_get(FTP_CONFIG *config)
{
    if (!config) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Clearing first means that after an early return the fields not yet reached are zero, while
    // the earlier ones keep what was read.
    memset(config, 0, sizeof *config);
    if (!ReadInfo("ftpport", config->szPort, sizeof config->szPort)) return -1;
    // A missing or empty port key is no failure and gives port 21; only a failed read returns -1.
    if (!config->szPort[0]) strcpy(config->szPort, "21");
    if (!ReadYes("ftp_trans_ext_ip", &config->externalIP)) return -1;
    if (!ReadYes("ftpflowcontrol", &config->flowControl)) return -1;
    if (!ReadLong("ftpmaxuploadrate", &config->maxUploadRate)) return -1;
    if (!ReadLong("ftpmaxdownloadrate", &config->maxDownloadRate)) return -1;
    if (!ReadYes("ftpanonymouslogin", &config->anonymousLogin)) return -1;
    if (!ReadYes("ftpanonymouschroot", &config->anonymousChroot)) return -1;
    if (!ReadInfo("ftpanonymousroot", config->szAnonymousRoot, sizeof config->szAnonymousRoot)) return -1;
    if (!ReadInt("ftplowport", &config->lowPort)) return -1;
    if (!ReadInt("ftphighport", &config->highPort)) return -1;
    config->sslMode = SslMode();
    if (!ReadYes("ftpsupportutf8", &config->utf8)) return -1;
    if (!ReadInt("ftpmaxconnperip", &config->maxConnPerIP)) return -1;
    if (!ReadYes("ftpxferlog", &config->xferLog)) return -1;
    char fxp[kValueSize];
    // A failed read leaves fxp empty, which switches FXP off without failing the call.
    ReadInfo("ftp_enable_fxp", fxp, sizeof fxp);
    config->fxp = IsYes(fxp) ? 1 : 0;
    return ReadYes("ftpUserChroot", &config->userChroot) ? 0 : -1;
}

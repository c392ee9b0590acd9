// ftputil_sftp_config_basic_get: the SFTP settings shared with FTP.
#include <stdlib.h>
#include <string.h>

#include "network/vemo_ftpinfo.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_ftp_settings.h"

namespace {
constexpr int kSshPort = 22;
}  // namespace

// Gathers all values, the copy of the root path included, before it touches the record, so a
// failure leaves the caller's record as it was. The old root path is freed on success, so
// szAnonymousRoot must be null or heap memory on entry; a new record has to be zeroed first. The
// chroot user list is not touched.
extern "C" int ftputil_sftp_config_basic_get(SFTP_CONFIG *config)
{
    if (!config) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    FTP_CONFIG ftp;
    if (ftputil_ftp_config_get(&ftp) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get ftp config. ");
        return -1;
    }
    char port[16];
    if (!vemo::ftp::ReadInfo("sftpPort", port, sizeof port)) {
        VEMO_LOG_ERRSTATE("Failed to get sftpPort of vemoinfo.conf. ");
        return -1;
    }
    char run[vemo::ftp::kValueSize];
    // The result is ignored because a failed read leaves run empty, which counts as SFTP being
    // off.
    vemo::ftp::ReadInfo("runsftp", run, sizeof run);

    char *root = nullptr;
    if (ftp.szAnonymousRoot[0]) {
        // The path lives in the local ftp record, so the caller needs its own copy. An empty path
        // stays null.
        root = strdup(ftp.szAnonymousRoot);
        if (!root) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    free(config->szAnonymousRoot);
    config->szAnonymousRoot = root;
    config->enabled = vemo::ftp::IsYes(run) ? 1 : 0;
    config->userChroot = ftp.userChroot ? 1 : 0;
    config->anonymousLogin = ftp.anonymousLogin ? 1 : 0;
    config->anonymousChroot = ftp.anonymousChroot ? 1 : 0;
    config->xferLog = ftp.xferLog ? 1 : 0;
    config->port = vemo::LeadingSignedInt(port);
    // A port that reads as 0 becomes 22.
    if (config->port == 0) config->port = kSshPort;
    return 0;
}

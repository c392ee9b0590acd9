// ftputil_sftp_service: reloads, starts, stops or restarts the SFTP service.
#include "private/vemo_log.h"
#include "vemo_by_name_allowed.h"
#include "vemo_ftp_settings.h"
#include "vlibc_proc.h"

namespace {

constexpr char kSftpScript[] = "/usr/vemo/etc/rc.d/S99sftpd.sh";
constexpr char kSshdUtils[] = "/usr/vemo/bin/vemosshdutils";
constexpr int kSshPort = 22;

// Runs the program with its words. Whatever it exits with counts as done;
// a program that is not there (or cannot be run) does not.
int Run(const char *prog, const char *word1, const char *word2 = nullptr)
{
    if (!vemo::network::ProgramRunnable(prog)) {
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        return -1;
    }
    return VLIBCProcExec(prog, word1, word2, nullptr);
}

// Inside the SSH daemon the SSH tools reload it; a daemon of its own gets
// the signal directly.
int Reload()
{
    SFTP_CONFIG config = {};
    if (ftputil_sftp_config_basic_get(&config) != 0) {
        ftputil_sftp_config_free(&config);
        return -1;
    }
    int ret = 0;
    if (config.port == kSshPort) {
        if (Run(kSshdUtils, "--hup", "sftpd") < 0) {
            VEMO_LOG_ERRSTATE("Failed hup SFTP. ");
            ret = -1;
        }
    } else if (ftputil_sftp_reload() != 0) {
        ret = -1;
    }
    ftputil_sftp_config_free(&config);
    return ret;
}

}  // namespace

extern "C" int ftputil_sftp_service(int action)
{
    const char *word = nullptr;
    switch (action) {
    case SFTP_SERVICE_RELOAD:
        return Reload();
    case SFTP_SERVICE_START:
        word = "start";
        break;
    case SFTP_SERVICE_STOP:
        word = "stop";
        break;
    case SFTP_SERVICE_RESTART:
        word = "restart";
        break;
    default:
        VEMO_LOG("Unknown action: %d", action);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (Run(kSftpScript, word) < 0) {
        VEMO_LOG_ERRSTATE("Failed restart SFTP. ");
        return -1;
    }
    return 0;
}

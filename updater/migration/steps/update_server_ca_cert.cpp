// UpdateServerCACert: moves the web server's CA certificate to the place
// where the new build keeps it.
#include <errno.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"

namespace {

constexpr char kOldCert[] = "/usr/vemo/apache/conf/server-ca.crt";
constexpr char kNewDir[] = "/usr/vemo/etc/ssl/ssl.intercrt";
constexpr char kNewCert[] = "/usr/vemo/etc/ssl/ssl.intercrt/server-ca.crt";

std::string Text(const std::vector<std::string> &argv)
{
    std::string text;
    for (auto &a : argv) text += (text.empty() ? "" : " ") + a;
    return text;
}

// Runs the command; a status other than 0, or a signal, is a failure.
bool Run(const std::vector<std::string> &argv)
{
    if (vemo::RunCommand(argv) == 0) return true;
    int err = errno;
    VEMO_LOG("%s failed.(errno:%d/%m)", Text(argv).c_str(), err);
    return false;
}

}  // namespace

extern "C" int UpdateServerCACert(void)
try {
    if (!VLIBCFileExist(kOldCert)) return 0;
    if (!Run({"/bin/mkdir", "-p", kNewDir})) return -1;
    // The old certificate goes only once its copy is in place.
    if (!Run({"/bin/cp", kOldCert, kNewCert})) return -1;
    vemo::RunCommand({"/bin/rm", kOldCert});
    return 0;
}
VEMO_GUARD_END(-1)

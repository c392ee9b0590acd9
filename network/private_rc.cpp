// Start scripts, tools and pid-file signals of the daemon controls.
#include <signal.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vlibc_file.h"
#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "network/vemo_rc.h"
#include "vemo_by_name_allowed.h"

namespace vemo {

const char kRcDir[] = "/usr/vemo/etc/rc.d/";

int RunProgram(const char *szPath, const char *szWord1, const char *szWord2)
{
    const char *w1 = szWord1 ? szWord1 : "";
    const char *w2 = szWord1 && szWord2 ? szWord2 : "";
    if (!network::ProgramRunnable(szPath) || !VLIBCFileExist(szPath)) {
        VEMO_LOG("Cannot run %s %s %s: not an executable file", szPath, w1, w2);
        return -1;
    }
    int ret = VLIBCProcExec(szPath, szWord1, szWord1 ? szWord2 : nullptr, (char *)nullptr);
    if (ret != 0) VEMO_LOG_ERRSTATE("%s %s %s failed, ret=%d", szPath, w1, w2, ret);
    return ret;
}

int RunRcScript(const char *szScript, const char *szWord)
{
    std::string path = std::string(kRcDir) + szScript;
    return RunProgram(path.c_str(), szWord);
}

bool HupByPidFile(const char *szPidFile)
{
    if (VLIBCProcSignalByPidFile(szPidFile, SIGHUP) >= 0) return true;
    VEMO_LOG_ERRSTATE("Failed to send SIGHUP to the process of %s", szPidFile);
    return false;
}

bool InfoKeyIsYes(const char *szKey, unsigned cbValue)
{
    std::vector<char> value(cbValue ? cbValue : 1, '\0');
    if (VLIBCFileGetKeyValue("/etc/vemoinfo.conf", szKey, value.data(), value.size(), 0) <= 0) return false;
    return strcasecmp(value.data(), "yes") == 0;
}

}  // namespace vemo

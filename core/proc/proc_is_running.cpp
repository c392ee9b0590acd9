// VLIBCProcIsRunning: does a process-list line hold the name (grep aside)?
#include <string>
#include <vector>

#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

// Returns 1 at the first listed process that passes the owner test and has the name anywhere in
// its command, arguments included: "cron" also matches "vi /etc/crontab". An unreadable list gives
// 0, like no match.
extern "C" int VLIBCProcIsRunning(const char *szName)
{
    if (!VEMO_ARG_OK(NULL != szName && 0 != *szName, 0)) {
        return 0;
    }
    std::vector<vemo::ProcessLine> list;
    if (!vemo::ListProcesses(&list)) return 0;
    for (const vemo::ProcessLine &p : list) {
        if (vemo::IsCallersOwnProcess(p) && p.command.find(szName) != std::string::npos &&
            p.command.find("grep") == std::string::npos)
            return 1;
    }
    return 0;
}

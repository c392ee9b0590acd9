// VLIBCPs: the processes whose process-list line holds a name.
#include <string>
#include <vector>

#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "vemo_proc.h"

extern "C" int VLIBCPs(const char *szName, int *pids, int capacity)
{
    if (!VEMO_ARG_OK(NULL != szName && 0 != *szName, 0)) {
        return -1;
    }
    std::vector<vemo::ProcessLine> list;
    if (!vemo::ListProcesses(&list)) {
        VEMO_LOG("Failed to read the process list, errno=%m");
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (!pids || capacity < 0) capacity = 0;
    // A search for the name by grep is not the process itself.
    const std::string grep1 = std::string("grep ") + szName;
    const std::string grep2 = std::string("grep '") + szName + "'";
    int found = 0;
    for (const vemo::ProcessLine &p : list) {
        if (!vemo::IsCallersOwnProcess(p) || p.command.find(szName) == std::string::npos) continue;
        if (p.command.find(grep1) != std::string::npos || p.command.find(grep2) != std::string::npos) continue;
        if (found < capacity) pids[found] = p.pid;
        found++;
    }
    return found;
}

// wins_domsid_query: the SID of a domain as winbind knows it.
#include <string.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "vemo_samba_state.h"

#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_by_name_allowed.h"

namespace {
// Asks wbinfo about a domain and copies the SID from the first output line that starts with "SID"
// and has a colon. It returns 0 on success and -1 otherwise.
const char kWbinfo[] = "/usr/vemo/bin/wbinfo";
}

extern "C" int wins_domsid_query(const char *szDomain, char *szSID, size_t cbSID)
{
    if (!VEMO_ARG_OK(NULL != szDomain && NULL != szSID && 0 < cbSID, cbSID)) {
        return -1;
    }
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    if (!vemo::accounts::ProgramRunnable(kWbinfo) || vemo::RunCommand({kWbinfo, "-D", szDomain}, opt) < 0) {
        VEMO_LOG("Execute %s failed!", kWbinfo);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 3, "SID") != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Skips the colon and the blank after it: in "SID : S-1-5-21" the colon is at 4 and the
        // value starts at 6. The length test keeps substr from throwing when the line ends at the
        // colon.
        std::string sid = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (!sid.empty() && sid.back() == '\r') sid.pop_back();
        // Refused rather than cut, as a shortened SID would be a different one.
        if (sid.size() >= cbSID) {
            VEMO_SET_ERR(VLIBERR_NO_SPACE);
            return -1;
        }
        memcpy(szSID, sid.c_str(), sid.size() + 1);
        return 0;
    }
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}

// VEMODomainNameGetBySid: the account name behind a SID, through winbind.
#include <string.h>
#include <unistd.h>

#include <string>

#include "vemo_samba_state.h"

#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_by_name_allowed.h"

namespace {
// Runs wbinfo with the SID and takes the account name from the first line of its output. szName is
// written only on success; each failure returns -1.
const char kWbinfo[] = "/usr/vemo/bin/wbinfo";
}

extern "C" int VEMODomainNameGetBySid(const char *szSid, char *szName, size_t cbName)
{
    if (!VEMO_ARG_OK(NULL != szSid && NULL != szName && 0 < cbName, cbName)) {
        return -1;
    }
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    if (!vemo::accounts::ProgramRunnable(kWbinfo) || vemo::RunCommand({kWbinfo, "-s", szSid}, opt) < 0) {
        VEMO_LOG("%s fail.", kWbinfo);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    size_t eol = out.find('\n');
    // Without a newline eol is npos, and substr then takes the whole output.
    std::string line = out.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        VEMO_LOG("wbinfo Get name fail. sid=%s", szSid);
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    // "DOMAIN\name TYPE": the account type follows the last blank.
    size_t blank = line.find_last_of(' ');
    if (blank == std::string::npos) {
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    }
    // Names may contain blanks themselves, which is why the last one is the cut: "CORP\Domain
    // Admins 2" becomes "CORP\Domain Admins".
    line.resize(blank);
    // The comparison includes equality because the terminating NUL needs a byte too: a name of 20
    // characters requires cbName of at least 21.
    if (line.size() >= cbName) {
        // A cut name would name another account.
        VEMO_LOG("The name of sid=%s does not fit in %zu bytes", szSid, cbName);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    memcpy(szName, line.c_str(), line.size() + 1);
    return 0;
}

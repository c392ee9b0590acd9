// VEMOWinIGetKDCIP: the servers of private/kdc_ip as one comma-separated
// text.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

// Reads the file that VEMOWinISearchLDAP fills, drops line ends and empty lines and joins the
// rest: the lines "a", "" and "b" give "a,b". It returns 1 if at least one server was found and -1
// otherwise.
extern "C" int VEMOWinIGetKDCIP(char *szBuf, size_t cbBuf)
try {
    if (!VEMO_ARG_OK(NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    namespace d = vemo::domain;
    FILE *fp = vemo::OpenTextFile(d::kKdcIp);
    if (!fp) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) open %s failed", "VEMOWinIGetKDCIP", __LINE__, d::kKdcIp);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    memset(szBuf, 0, cbBuf);
    std::string joined, line;
    bool any = false;
    while (vemo::ReadLine(fp, line)) {
        std::string host(d::CutLineEnd(line));
        if (host.empty()) continue;
        if (!joined.empty()) joined += ",";
        joined += host;
        any = true;
    }
    fclose(fp);
    // CopyOut cuts the list to cbBuf - 1 bytes, which can fall inside the last entry.
    d::CopyOut(szBuf, cbBuf, joined);
    if (!any) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)

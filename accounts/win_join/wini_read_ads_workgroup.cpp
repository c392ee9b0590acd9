// WINIReadADSWorkgroup: the NetBIOS domain name kept in private/workgroup.
#include <stdio.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

// Takes the first line of the workgroup file and hands out the text after its first blank, the
// form WINIWorkgroup writes. szOut is filled only on success.
extern "C" int WINIReadADSWorkgroup(char *szOut, size_t cbOut)
try {
    if (!VEMO_ARG_OK(NULL != szOut && 0 < cbOut, cbOut)) return -1;
    FILE *fp = vemo::OpenTextFile(vemo::domain::kWorkgroupFile);
    if (!fp) {
        VEMO_LOG_RAW(LOG_ERR, "can't open workgroup file (2)\n");
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    std::string line;
    bool got = vemo::ReadLine(fp, line);
    fclose(fp);
    if (!got) {
        VEMO_LOGF("can't get workgroup information\n");
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    // In "Workgroup: EXAMPLE" the blank is at index 10 and the name starts at 11. A line without a
    // blank gives an empty name and ends in the error below.
    size_t blank = line.find(' ');
    std::string name =
        blank == std::string::npos ? std::string() : std::string(vemo::domain::CutLineEnd(line.substr(blank + 1)));
    if (name.empty()) {
        VEMO_LOG_RAW(LOG_ERR, "can't get workgroup name from file (1)\n");
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    vemo::domain::CopyOut(szOut, cbOut, name);
    return 0;
}
VEMO_GUARD_END(-1)

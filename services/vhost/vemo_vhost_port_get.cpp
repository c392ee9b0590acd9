// VEMOVHostPortGet: the ports of the "Listen" lines of a virtual-host file.
#include <errno.h>
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_vhost.h"
#include "vemo_vhostline.h"

// Collects the ports of the "Listen" lines in file order and returns how many were stored. A file
// that cannot be opened counts as having none and gives 0, while bad arguments and too many lines
// give -1. Duplicates are kept, and a value without a readable port is stored as 0.
extern "C" int VEMOVHostPortGet(const char *szPath, int *pPorts, int nSize)
try {
    if (!szPath || !pPorts || nSize <= 0) {
        VEMO_LOG("Bad parameter!!");
        return -1;
    }
    vemo::UniqueFile fp(vemo::OpenTextFile(szPath));
    if (!fp) {
        int err = errno;
        VEMO_LOG("Fail to open [%s] file. errno=%d/%m", szPath, err);
        return 0;
    }
    int count = 0;
    std::string raw;
    while (vemo::ReadLine(fp.get(), raw)) {
        std::string line = vemo::TrimmedText(raw);
        if (line.empty() || !vemo::VHostDirective(line, "Listen")) continue;
        // Tested before the store, so the array is not overrun. With nSize 2, two lines return 2
        // and a third gives -1, with both slots already written.
        if (count >= nSize) {
            VEMO_LOG("The number of virtual host port is greater than %d!!", nSize);
            return -1;
        }
        std::string value;
        if (!vemo::VHostValue(line, value)) {
            VEMO_LOG("The line format is wrong!! szLine=%s.", line.c_str());
            VEMO_LOG("Failed to parse value in the virtual host file [%s], szBuf=[%s]", szPath, line.c_str());
            continue;
        }
        pPorts[count++] = vemo::VHostPort(vemo::TrimmedText(value));
    }
    return count;
}
VEMO_GUARD_END(-1)

// wins_get_pdcip: the PDC address that "net lookup dc" left in
// private/pdc_ip.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

// Reads the first line of the kPdcIp file and copies the part before the first colon to szBuf,
// which must hold 16 bytes. Success is 1, not 0; every failure is -1.
extern "C" int wins_get_pdcip(char *szBuf)
try {
    if (!VEMO_ARG_OK(NULL != szBuf, 0)) return -1;
    FILE *fp = vemo::OpenTextFile(vemo::domain::kPdcIp);
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::string line;
    bool got = vemo::ReadLine(fp, line);
    fclose(fp);
    if (!got) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    // With neither character present, the whole line is taken.
    std::string addr = line.substr(0, line.find_first_of(":\n"));
    // The longest dotted IPv4 text has 15 characters, which with the terminator fills the 16
    // bytes.
    if (addr.size() > 15) {
        VEMO_SET_ERR(VLIBERR_DC_ADDRESS);
        return -1;
    }
    memcpy(szBuf, addr.c_str(), addr.size() + 1);
    return 1;
}
VEMO_GUARD_END(-1)

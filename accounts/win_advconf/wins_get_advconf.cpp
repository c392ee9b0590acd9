// wins_get_advconf: reads the Samba advanced options of smbinfo.conf.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_win_advconf.h"
#include "vlibc_file.h"

namespace {

// Loads the [global] section into a temporary map and translates it into the caller's structure:
// switches by exact text, numbers by parsing, texts by bounded copies. The structure is zeroed
// first, and a key that isn't found mostly leaves that zero in place.
void CopyText(char *out, const char *value)
{
    if (!value) return;
    // strncpy writes no terminator when the value fills the whole count, so the last byte is set
    // by hand.
    strncpy(out, value, VEMO_WIN_ADVCONF_TEXT_SIZE - 1);
    out[VEMO_WIN_ADVCONF_TEXT_SIZE - 1] = '\0';
}

}  // namespace

extern "C" int wins_get_advconf(VEMO_WIN_ADVCONF *pConf)
{
    if (!VEMO_ARG_OK(NULL != pConf, 0)) return -1;
    memset(pConf, 0, sizeof *pConf);
    SzHash *global = VLIBCSzHashAlloc(1024);
    if (!global) return -1;
    int n = VLIBCFileGetSection(VEMO_SMBINFO_CONF, "global", &global);
    // Only running out of memory counts as a failure; with another read error or an empty section
    // the caller gets 0 and a zeroed structure.
    if (n < 0 && VLIBCErrorStateCode() == VLIBERR_OUT_OF_MEMORY) {
        VLIBCSzHashFree(global);
        return -1;
    }
    if (n > 0) {
        const SzHash *h = global;
        // The comparison is exact, so "Yes" or "true" reads as 0.
        pConf->blFollowSymlinks = wins_advconf_is(h, "follow symlinks", "yes");
        pConf->blWideLinks = wins_advconf_is(h, "wide links", "yes");
        pConf->blMsdfsRoot = wins_advconf_is(h, "msdfs root", "yes");
        const char *level = VLIBCSzHashGetValue(h, "log level");
        pConf->logLevel = level ? vemo::LeadingSignedInt(level) : 0;
        pConf->blEnableVetoFiles = wins_advconf_is(h, "enable veto files", "yes");
        CopyText(pConf->szVetoFiles, VLIBCSzHashGetValue(h, "veto files"));
        pConf->blServerSigning = wins_advconf_is(h, "server signing", "yes");
        pConf->blDirsort = wins_advconf_is(h, "vfs objects", "dirsort");
        pConf->blEnableNt4Enum = wins_advconf_is(h, "enable nt4 enum", "yes");
        pConf->blResetOnZeroVc = wins_advconf_is(h, "reset on zero vc", "yes");
        pConf->blAdvancedDomainOption = wins_advconf_is(h, "advanced_domain_option", "yes");
        const char *expand = VLIBCSzHashGetValue(h, "winbind expand groups");
        int groups = expand ? vemo::LeadingSignedInt(expand) : 0;
        // Numbers outside 1 to 99 fall back to 1: "5" gives 5, while "0", "150" or a missing key
        // give 1.
        pConf->winbindExpandGroups = groups >= 1 && groups <= 99 ? groups : 1;
        CopyText(pConf->szRegisterNic, VLIBCSzHashGetValue(h, "register nic"));
    }
    VLIBCSzHashFree(global);
    return 0;
}

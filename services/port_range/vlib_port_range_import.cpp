// VLIBPortRangeImport: adds the items of a port list text to a port-range set.
#include <stdlib.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_port_range.h"
#include "vemo_svcconf.h"

// Splits the text at commas, builds one record on the stack for each non-blank item and hands it
// to VLIBPortRangeAdd, which does the merging. Items added before a failure stay in the set.
extern "C" int VLIBPortRangeImport(VLIB_PORT_RANGE *pSet, const char *szText)
try {
    if (!pSet || !szText) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    for (const std::string &raw : vemo::SplitTokens(szText, ",")) {
        std::string token = vemo::TrimmedText(raw);
        if (token.empty()) continue;
        VEMO_SERVICE_CONF_PORT range = {};
        size_t colon = token.find(':');
        range.begin = vemo::LeadingSignedInt(token.c_str());
        // For "80:90" the colon is at 2, so the end is read from "90"; a plain "443" has no colon
        // and ends where it begins.
        range.end = colon == std::string::npos ? range.begin : vemo::LeadingSignedInt(token.c_str() + colon + 1);
        range.is_range = range.end != range.begin;
        if (VLIBPortRangeAdd(pSet, &range) < 0) {
            VEMO_LOG("Failed to VLIBPortRangeAdd().");
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)

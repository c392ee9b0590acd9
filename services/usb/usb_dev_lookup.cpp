// usb_dev_lookup: vendor and product names from the box's USB ID list.
#include "vemo_usb.h"

#include <stdio.h>
#include <strings.h>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"
#include "private/vemo_rewrite.h"

namespace {

// Scans the USB ID list once to turn a vendor number and a product number into two names. The walk
// first looks for a line that starts with the vendor key, then for a tab-indented product line
// below it. The first empty or unindented line ends that vendor's block. All text goes through
// CopyName, which leaves a buffer of size 0 alone.
constexpr unsigned long kLinuxRootHubVendor = 0x1D6B;

void CopyName(char *szBuf, int cb, std::string_view text)
{
    if (cb > 0) vemo::CopyText(szBuf, static_cast<size_t>(cb), vemo::TrimmedText(text));
}

}  // namespace

extern "C" int usb_dev_lookup(unsigned long vendorId, char *szVendor, int cbVendor, unsigned long productId,
                              char *szProduct, int cbProduct)
try {
    if (!szVendor || !szProduct || cbVendor < 0 || cbProduct < 0) return -1;
    // Answered before the list is opened: the result is 0 and both buffers stay as the caller left
    // them.
    if (vendorId == kLinuxRootHubVendor) return 0;
    vemo::UniqueFile fp(vemo::OpenTextFile(USB_ID_MAP));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    char szVendorKey[32], szProductKey[32];
    snprintf(szVendorKey, sizeof szVendorKey, "%04lx", vendorId);
    // The tab is part of the key, so product 0x2 becomes "\t0002" and five characters are compared
    // below.
    snprintf(szProductKey, sizeof szProductKey, "\t%04lx", productId);

    // Stays -1 when the vendor is not found, or when the list ends inside its block without a
    // product match.
    int result = -1;
    bool inVendor = false;
    vemo::ForEachLine(fp.get(), [&](std::string_view line) {
        line = vemo::WithoutNewline(line);
        if (!inVendor) {
            if (line.size() >= 4 && strncasecmp(line.data(), szVendorKey, 4) == 0) {
                CopyName(szVendor, cbVendor, line.substr(4));
                inVendor = true;
            }
            return true;
        }
        // The vendor is known but the product is not: still a success, with szVendor filled and
        // szProduct untouched.
        if (line.empty() || line[0] != '\t') {
            result = 0;
            return false;
        }
        if (line.size() >= 5 && strncasecmp(line.data(), szProductKey, 5) == 0) {
            CopyName(szProduct, cbProduct, line.substr(5));
            result = 0;
            return false;
        }
        return true;
    });
    return result;
}
VEMO_GUARD_END(-1)

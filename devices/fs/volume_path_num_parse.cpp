// volume_path_num_parse: the number and kind of the volume a path starts
// with.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_volume.h"

namespace {

// Order matters: the bare /volume is a prefix of the other three and must come last.
const struct {
    const char *prefix;
    int type;
} kPrefixes[] = {
    {"/volumeX", VOLUME_TYPE_INTERNAL_X},
    {"/volumeUSB", VOLUME_TYPE_USB},
    {"/volumeSATA", VOLUME_TYPE_SATA},
    {"/volume", VOLUME_TYPE_INTERNAL},
};

}  // namespace

// Returns 1 with pVolNum filled, 0 for a path of no known kind and -1 for a null argument.
extern "C" int volume_path_num_parse(const char *szPath, VOLUME_NUM *pVolNum)
{
    if (!szPath || !pVolNum) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    for (auto &k : kPrefixes) {
        size_t len = strlen(k.prefix);
        if (strncmp(szPath, k.prefix, len) != 0) continue;
        const char *rest = szPath + len;
        if (k.type == VOLUME_TYPE_INTERNAL || k.type == VOLUME_TYPE_INTERNAL_X) {
            // The digits must end the component: /volume1.snap_2 is no volume.
            const char *end = rest + strspn(rest, "0123456789");
            // Stops instead of trying further prefixes, so the result is 0.
            if (*end != '\0' && *end != '/') break;
        }
        // rest starts right after the prefix: 1/usbshare for /volumeUSB1/usbshare.
        pVolNum->volNum = vemo::LeadingSignedInt(rest);
        pVolNum->volType = k.type;
        return 1;
    }
    VEMO_LOG_PRI(LOG_DEBUG, "NOT supported volume path: %s", szPath);
    return 0;
}

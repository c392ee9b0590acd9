// ReadVersionNumber: a number of a VERSION file, as the system and patch
// version readers take it.
#include "private/vemo_number.h"
#include "updater/analyse/updt_version.h"
#include "vlibc_file.h"

namespace vemo::updt {

bool ReadVersionNumber(const char *file, const char *key, char *buf, size_t cb, uint64_t max, uint64_t *out)
{
    return VLIBCFileGetKeyValue(file, key, buf, cb, 0) > 0 && vemo::ParseLeadingDecimal(buf, max, *out);
}

}  // namespace vemo::updt

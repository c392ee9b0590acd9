// Helpers of the system information functions.
#include "vemo_info.h"

#include <string.h>
#include <strings.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo {

int InfoCachedCapability(const char *key, InfoCapabilityCache *cache)
{
    if (cache->read) return cache->answer;
    // Set before the lookup, so a failure is remembered too: answer keeps its initial 0 and the
    // file is not tried again.
    cache->read = true;
    char value[512] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, key, value, sizeof value, 0) > 0)
        cache->answer = strncasecmp(value, "yes", 3) == 0 ? 1 : 0;
    return cache->answer;
}

bool InfoTmpPath(const char *key, char *out, size_t size, size_t reserve)
{
    size_t len = strlen(key);
    // The size tests come first so that the unsigned subtractions cannot wrap. The prefix counts 6
    // with its NUL: size 64 and reserve 7 allow keys of up to 51 characters.
    if (len == 0 || strchr(key, '/') || !strcmp(key, ".") || !strcmp(key, "..") || reserve >= size ||
        size - reserve < sizeof "/tmp/" || len > size - reserve - sizeof "/tmp/") {
        VEMO_LOG("refused cache key [%s]", key);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    memcpy(out, "/tmp/", sizeof "/tmp/" - 1);
    memcpy(out + sizeof "/tmp/" - 1, key, len + 1);
    return true;
}

}  // namespace vemo

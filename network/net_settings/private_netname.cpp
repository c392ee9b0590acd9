// Names that the network files put into paths and configuration lines.
#include "network/vemo_netname.h"

#include <string.h>

namespace vemo {

bool IsNetName(const char *szName, size_t maxLen)
{
    if (!szName) return false;
    size_t len = strnlen(szName, maxLen + 1);
    if (len == 0 || len > maxLen) return false;
    if (strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) return false;
    for (size_t i = 0; i < len; i++) {
        char c = szName[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace vemo

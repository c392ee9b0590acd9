// The share database's key of a share: the name upper-cased, stored with
// its NUL.
#ifndef VEMO_SHARE_KEY_H
#define VEMO_SHARE_KEY_H

#include "private/vemo_log.h"
#include "vlibc_error.h"
#include "vlibc_unicode.h"

namespace vemo {

constexpr int kShareKeySize = 492;

struct ShareKey {
    char sz[kShareKeySize];
    int len;  // without the NUL
};

// Upper-cases szName into key; false (error state set at the caller's
// place) when it fails or does not fit.
inline bool ShareKeyMake(const char *szName, ShareKey &key, SourcePos pos)
{
    key.sz[0] = '\0';
    int len = VLIBCUnicodeUTF8StrUpper(szName, key.sz, kShareKeySize);
    if (len < 0) return false;
    if (len >= kShareKeySize) {
        VLIBCErrorStateSet(VLIBERR_BAD_PARAMETER, pos.file, pos.line);
        return false;
    }
    key.len = len;
    return true;
}

}  // namespace vemo

#endif

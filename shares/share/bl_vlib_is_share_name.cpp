// BlVLIBIsShareName: the character and length rule of share names.
#include <cstring>

#include "vemo_share.h"
#include "vlibc_unicode.h"

namespace {

bool NameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '_' || c == '-' || c >= 0x80;
}

}  // namespace

extern "C" int BlVLIBIsShareName(const char *szName)
{
    if (!szName || !*szName) return 0;
    // A text that is not UTF-8 cannot be counted; the byte rule decides it.
    int chars = VLIBCUnicodeUTF8StrCountChar(szName);
    if (chars > 32) return 0;
    size_t len = std::strlen(szName);
    if (szName[0] == '-' || szName[0] == ' ' || szName[len - 1] == ' ') return 0;
    for (size_t i = 0; i < len; ++i)
        if (!NameByte(static_cast<unsigned char>(szName[i]))) return 0;
    return 1;
}

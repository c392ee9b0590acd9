// VEMOEncodingBase64EncodeStr: base64 of a text into the static buffer.
#include "vlibc_encoding.h"

extern "C" char *VEMOEncodingBase64EncodeStr(const char *szText, size_t cbText)
{
    return VEMOEncodingBase64EncodeStatic(szText, cbText, 1);
}

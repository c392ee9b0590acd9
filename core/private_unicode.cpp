// Helpers shared by the UTF-8 operations.
#include "vemo_unicode.h"

#include <string.h>
#include <unicode/ustring.h>

#include "private/vemo_log.h"
#include "vlibc_unicode.h"

namespace vemo {

int32_t Utf8ToUtf16(const char *szText, int32_t cbText, int32_t cchCap, UChar **ppOut)
{
    *ppOut = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cchCap)));
    if (!*ppOut) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(*ppOut, cchCap, &n, szText, cbText, &err);
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    return n;
}

namespace {

// The upper-cased UTF-16 form of a text in a block of the heap; its length,
// or -1.
int32_t UpperWideOnHeap(const char *szText, size_t len, HeapBuffer<UChar> &out)
{
    if (len > (INT32_MAX - 8) / 4) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    HeapBuffer<UChar> wide;
    int32_t n = Utf8ToUtf16(szText, static_cast<int32_t>(len), static_cast<int32_t>(len + 1), &wide.p);
    if (n < 0) return -1;
    int32_t cap = 2 * n + 1;
    out.p = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cap)));
    if (!out.p) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    return VLIBCUnicodeUTF16StrUpper(wide.p, &out.p, cap);
}

bool IsAscii(const char *szText, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (static_cast<unsigned char>(szText[i]) >= 0x80) return false;
    return true;
}

}  // namespace

bool CaseFold::Fold(const char *szText)
{
    free(big_.p);
    big_.p = nullptr;
    text_ = nullptr;
    length_ = -1;
    const size_t len = strlen(szText);
    if (len < static_cast<size_t>(kShort)) {
        const char *locale = nullptr;
        if (IsAscii(szText, len)) {
            // ASCII: the locale's upper case of these letters is A to Z (the
            // process locale is the root one, see VLIBCUnicodeGetLocale), and
            // nothing else changes.
            if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return false;
            for (size_t i = 0; i < len; i++) {
                const char c = szText[i];
                small_[i] = static_cast<UChar>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            small_[len] = 0;
            text_ = small_;
            length_ = static_cast<int32_t>(len);
            return true;
        }
        UChar wide[kShort];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strFromUTF8(wide, static_cast<int32_t>(len + 1), &n, szText, static_cast<int32_t>(len), &err);
        if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return false;
        }
        if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return false;
        err = U_ZERO_ERROR;
        int32_t upper = u_strToUpper(small_, kShort, wide, -1, locale, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR && err != U_STRING_NOT_TERMINATED_WARNING) {
            if (U_FAILURE(err)) {
                VEMO_SET_ERR(VLIBERR_UNEXPECTED);
                return false;
            }
            text_ = small_;
            length_ = upper;
            return true;
        }
        // Upper-casing made it longer than the stack buffer.
    }
    const int32_t n = UpperWideOnHeap(szText, len, big_);
    if (n < 0) return false;
    text_ = big_.p;
    length_ = n;
    return true;
}

int CaseFoldCompare(const UCollator *coll, const CaseFold &a, const CaseFold &b)
{
    switch (ucol_strcoll(coll, a.Text(), a.Length(), b.Text(), b.Length())) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

}  // namespace vemo

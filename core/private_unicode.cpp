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

}  // namespace

bool CaseFold::Fold(const char *szText)
{
    free(big_.p);
    big_.p = nullptr;
    text_ = nullptr;
    length_ = -1;
    const char *locale = nullptr;
    if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return false;
    // ASCII and Latin-1 letters, the common case, in one pass: the root
    // locale's upper case (the process locale, see VLIBCUnicodeGetLocale)
    // maps each of them alone, a to z to A to Z, the Latin-1 small letters
    // to their capitals, and three to letters beyond Latin-1; any other text
    // goes through ICU below. The folded text is never longer than its bytes.
    size_t len = 0;
    int32_t out = 0;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(szText[len]);
        if (c == 0) {
            small_[out] = 0;
            text_ = small_;
            length_ = out;
            return true;
        }
        if (len + 2 >= static_cast<size_t>(kShort)) break;
        if (c < 0x80) {
            small_[out++] = static_cast<UChar>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            len++;
            continue;
        }
        const unsigned char c2 = static_cast<unsigned char>(szText[len + 1]);
        if ((c != 0xc2 && c != 0xc3) || (c2 & 0xc0) != 0x80) break;
        const UChar cp = static_cast<UChar>((c & 0x1f) << 6 | (c2 & 0x3f));
        if (cp == 0xdf) {  // sharp s: "SS"
            small_[out++] = 'S';
            small_[out++] = 'S';
        } else if (cp >= 0xe0 && cp <= 0xfe && cp != 0xf7) {
            small_[out++] = static_cast<UChar>(cp - 0x20);
        } else if (cp == 0xff) {
            small_[out++] = 0x178;
        } else if (cp == 0xb5) {  // micro sign: capital mu
            small_[out++] = 0x39c;
        } else {
            small_[out++] = cp;
        }
        len += 2;
    }
    len += strlen(szText + len);
    if (len < static_cast<size_t>(kShort)) {
        UChar wide[kShort];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strFromUTF8(wide, static_cast<int32_t>(len + 1), &n, szText, static_cast<int32_t>(len), &err);
        if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return false;
        }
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

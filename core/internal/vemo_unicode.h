// Shared by the UTF-8 operations: conversion into heap UTF-16 buffers.
#ifndef VEMO_PRIVATE_UNICODE_H
#define VEMO_PRIVATE_UNICODE_H

#include <stdint.h>
#include <stdlib.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

namespace vemo {

// Owns a malloc'd block; the pointer may be replaced by reallocation.
template <typename T>
struct HeapBuffer {
    T *p = nullptr;
    HeapBuffer() = default;
    HeapBuffer(const HeapBuffer &) = delete;
    HeapBuffer &operator=(const HeapBuffer &) = delete;
    ~HeapBuffer() { free(p); }
};

// Converts cbText bytes of UTF-8 into a new heap buffer of cchCap units
// (*ppOut, NUL-terminated). The UTF-16 length, or -1 (0x8000 ill-formed
// text, 0x0200 out of memory).
int32_t Utf8ToUtf16(const char *szText, int32_t cbText, int32_t cchCap, UChar **ppOut);

// The caseless form of a UTF-8 text that the caseless comparison collates:
// the text as UTF-16, upper-cased by the process locale. A text is folded
// once and may then be compared with many others.
class CaseFold {
public:
    CaseFold() = default;
    CaseFold(const CaseFold &) = delete;
    CaseFold &operator=(const CaseFold &) = delete;

    // Folds szText (replacing what was held). False when it cannot be
    // folded: ill-formed UTF-8, out of memory or no usable locale (the
    // error is set); a comparison with it then fails.
    bool Fold(const char *szText);
    const UChar *Text() const { return text_; }
    int32_t Length() const { return length_; }

    // Texts of fewer bytes are folded on the stack.
    static constexpr int32_t kShort = 256;

private:
    UChar small_[kShort];
    HeapBuffer<UChar> big_;
    const UChar *text_ = nullptr;
    int32_t length_ = -1;
};

// The collator's order of two folded texts: -1, 0 or 1.
int CaseFoldCompare(const UCollator *coll, const CaseFold &a, const CaseFold &b);

}  // namespace vemo

#endif

// Shared by the UTF-8 operations: conversion into heap UTF-16 buffers.
#ifndef VEMO_PRIVATE_UNICODE_H
#define VEMO_PRIVATE_UNICODE_H

#include <stdint.h>
#include <stdlib.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <vector>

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

// The caseless order of texts of ASCII and Latin-1 characters from their
// bytes, where the collator allows it (the root collator does): each
// character, upper-cased as CaseFold does, stands for the ranks of its
// primary weights, so two texts whose weights differ compare at once, as
// the collator compares their folds. Texts of equal weights, and texts
// with another character or one that a contraction or prefix rule
// continues, are left to the fold.
class LatinCaseTable {
public:
    // What a character of U+0001 to U+00FF stands for.
    struct Char {
        uint8_t count;    // ranks of its primary weights (0: ignored)
        uint8_t rank[3];  // 1 for the lowest weight of the table
        bool usable;      // false: texts holding it are compared the full way
    };

    // Fills the table from the collator; false when the collator is not one
    // whose order the table can follow (tailored rules, other attributes
    // than the defaults, an ASCII character of several elements or sharing
    // its primary weight, too many weights).
    bool Make(const UCollator *coll);
    // What the table makes of a whole text: texts of kAscii and kLatin it
    // stands for, kUnusable ones not.
    enum { kUnusable = -1, kLatin = 0, kAscii = 1 };
    int Kind(const char *text) const;
    // -1, 0 or 1 as CaseFoldCompare orders the folds of a and b; 2 when
    // the table cannot tell. bKind is Kind(b), found once for a text that
    // is compared with many.
    int Compare(const char *a, const char *b, int bKind) const;

private:
    Char chars_[256] = {};
};

// The table of the process collator, made on first use; null where the
// collator does not allow one. The same collator must be passed every time.
const LatinCaseTable *LatinCaseTableOf(const UCollator *coll);

// The caseless order of texts of any script of the Basic Multilingual
// Plane from their bytes, where the collator allows it (the root collator
// does): each character, upper-cased as CaseFold does, stands for its
// primary weights, which the table asks the collator for the first time it
// meets the character. Two texts whose primary weights differ compare at
// once, as the collator compares their folds. Texts of equal weights are
// left to the fold, and so are texts with a character beyond the plane,
// one of more than three primary weights or one that a contraction or
// prefix rule continues. Safe to use from several threads at once.
class WideCaseTable {
public:
    WideCaseTable() = default;
    WideCaseTable(const WideCaseTable &) = delete;
    WideCaseTable &operator=(const WideCaseTable &) = delete;
    ~WideCaseTable();

    // Takes what the collator says of contractions and prefixes; false when
    // the collator is not one whose order the table can follow (tailored
    // rules, other attributes than the defaults) or out of memory.
    bool Make(const UCollator *coll);
    // True when the table stands for every character of the text.
    bool Usable(const char *text) const;
    // -1 or 1 as CaseFoldCompare orders the folds of a and b; 2 when the
    // table cannot tell. b must be Usable.
    int Compare(const char *a, const char *b) const;

private:
    struct Entry;
    const Entry *At(uint32_t cp) const;
    struct Cursor;

    const UCollator *coll_ = nullptr;
    uint8_t *context_ = nullptr;  // one byte a character: continues a rule
    Entry *entries_ = nullptr;    // one a character, learned on first use
};

// The table of the process collator, made on first use; null where the
// collator does not allow one. The same collator must be passed every time.
const WideCaseTable *WideCaseTableOf(const UCollator *coll);

// True when the collator has no rules of its own and the default
// attributes, so that its order follows from its elements alone.
bool CollatorOfPlainRules(const UCollator *coll);

// The primary weights of a folded text, in order (none for an ignored
// one); false when the collator cannot say.
bool PrimariesOf(const UCollator *coll, const UChar *text, int32_t length, std::vector<uint32_t> &out);

}  // namespace vemo

#endif

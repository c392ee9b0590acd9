// The caseless order of ASCII and Latin-1 texts without folding them: each
// character stands for the ranks of its primary weights, taken from the
// collator itself, so most comparisons end at the first primary difference.
#include <string.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "vemo_unicode.h"

namespace vemo {
namespace {

bool DefaultAttributes(const UCollator *coll)
{
    struct Want {
        UColAttribute attr;
        UColAttributeValue value;
    } wants[] = {
        {UCOL_FRENCH_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
        {UCOL_CASE_FIRST, UCOL_OFF},
        {UCOL_CASE_LEVEL, UCOL_OFF},
        {UCOL_NORMALIZATION_MODE, UCOL_OFF},
        {UCOL_STRENGTH, UCOL_TERTIARY},
        {UCOL_HIRAGANA_QUATERNARY_MODE, UCOL_OFF},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
    };
    for (const Want &w : wants) {
        UErrorCode err = U_ZERO_ERROR;
        const UColAttributeValue v = ucol_getAttribute(coll, w.attr, &err);
        if (U_FAILURE(err) || v != w.value) return false;
    }
    return true;
}

}  // namespace

bool CollatorOfPlainRules(const UCollator *coll)
{
    int32_t rulesLength = 0;
    ucol_getRules(coll, &rulesLength);
    return rulesLength == 0 && DefaultAttributes(coll);
}

bool PrimariesOf(const UCollator *coll, const UChar *text, int32_t length, std::vector<uint32_t> &out)
{
    out.clear();
    UErrorCode err = U_ZERO_ERROR;
    UCollationElements *it = ucol_openElements(coll, text, length, &err);
    if (U_FAILURE(err) || !it) return false;
    bool ok = true;
    for (;;) {
        err = U_ZERO_ERROR;
        const int32_t ce = ucol_next(it, &err);
        if (U_FAILURE(err)) ok = false;
        if (!ok || ce == UCOL_NULLORDER) break;
        const uint32_t u = static_cast<uint32_t>(ce);
        // A weight of more than two bytes goes on in the next element,
        // marked as its continuation.
        if ((u & 0xc0) == 0xc0) {
            if (out.empty()) {
                ok = false;
                break;
            }
            out.back() |= u >> 16;
        } else if ((u & 0xffff0000u) != 0) {
            out.push_back(u & 0xffff0000u);
        }
    }
    ucol_closeElements(it);
    return ok;
}

namespace {

// What the fold makes of ASCII and Latin-1: the same range, U+0178 and
// U+039C.
bool InFoldRange(UChar c) { return c < 0x100 || c == 0x178 || c == 0x39c; }

// The characters that stand after the first in a contraction or prefix
// rule that starts in the fold's range (others, such as the collator's own
// markers, never apply to such texts): a text holding one is compared the
// full way.
bool ContextCharacters(const UCollator *coll, std::vector<bool> &inContext, bool &asciiExpands)
{
    USet *contractions = uset_openEmpty();
    USet *expansions = uset_openEmpty();
    UErrorCode err = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(coll, contractions, expansions, true, &err);
    bool ok = U_SUCCESS(err);
    UChar buf[64];
    for (int32_t i = 0, n = ok ? uset_getItemCount(contractions) : 0; i < n; i++) {
        UChar32 start = 0, end = 0;
        err = U_ZERO_ERROR;
        const int32_t len = uset_getItem(contractions, i, &start, &end, buf, 64, &err);
        if (U_FAILURE(err)) ok = false;
        if (len < 2 || !InFoldRange(buf[0])) continue;
        for (int32_t k = 1; k < len; k++)
            if (buf[k] < inContext.size()) inContext[buf[k]] = true;
    }
    asciiExpands = false;
    for (UChar32 c = 1; c < 0x80; c++) asciiExpands = asciiExpands || uset_contains(expansions, c);
    uset_close(contractions);
    uset_close(expansions);
    return ok;
}

}  // namespace

bool LatinCaseTable::Make(const UCollator *coll)
{
    if (!CollatorOfPlainRules(coll)) return false;
    // Folded, Latin-1 reaches U+0178 and U+039C.
    std::vector<bool> inContext(0x400, false);
    bool asciiExpands = true;
    if (!ContextCharacters(coll, inContext, asciiExpands) || asciiExpands) return false;

    std::vector<std::vector<uint32_t>> weights(256);
    std::vector<uint32_t> all;
    CaseFold fold;
    for (unsigned cp = 1; cp < 256; cp++) {
        Char &c = chars_[cp];
        c.count = 0;
        c.usable = false;
        char utf8[3] = {static_cast<char>(cp), 0, 0};
        if (cp >= 0x80) utf8[0] = static_cast<char>(0xc0 | cp >> 6), utf8[1] = static_cast<char>(0x80 | (cp & 0x3f));
        if (!fold.Fold(utf8)) continue;
        bool context = false;
        for (int32_t k = 0; k < fold.Length(); k++)
            context = context || !InFoldRange(fold.Text()[k]) || inContext[fold.Text()[k]];
        if (context || !PrimariesOf(coll, fold.Text(), fold.Length(), weights[cp]) || weights[cp].size() > 3) {
            if (cp < 0x80) return false;
            continue;
        }
        if (weights[cp].empty() && cp < 0x80 &&
            ucol_strcoll(coll, fold.Text(), fold.Length(), nullptr, 0) != UCOL_EQUAL)
            return false;  // not ignored at the later levels
        c.usable = true;
        all.insert(all.end(), weights[cp].begin(), weights[cp].end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (all.size() > 255) return false;
    // Within ASCII each character has a primary weight of its own, so two
    // texts of equal weights are equal texts but for ignored characters.
    std::vector<uint32_t> ascii;
    for (unsigned cp = 1; cp < 0x80; cp++)
        if (!(cp >= 'a' && cp <= 'z') && !weights[cp].empty()) ascii.push_back(weights[cp][0]);
    std::sort(ascii.begin(), ascii.end());
    if (std::adjacent_find(ascii.begin(), ascii.end()) != ascii.end()) return false;
    for (unsigned cp = 1; cp < 256; cp++) {
        Char &c = chars_[cp];
        if (!c.usable) continue;
        for (uint32_t w : weights[cp])
            c.rank[c.count++] = static_cast<uint8_t>(std::lower_bound(all.begin(), all.end(), w) - all.begin() + 1);
    }
    return true;
}

namespace {

// Walks a text's ranks: > 0 a rank, 0 at the end, -1 at a character the
// table cannot stand for.
struct RankCursor {
    const unsigned char *p;
    const uint8_t *pending = nullptr;
    int left = 0;
    bool ascii = true;

    int Next(const LatinCaseTable::Char *chars)
    {
        for (;;) {
            if (left > 0) {
                left--;
                return *pending++;
            }
            unsigned cp = *p;
            if (cp == 0) return 0;
            if (cp < 0x80) {
                p++;
            } else {
                if ((cp != 0xc2 && cp != 0xc3) || (p[1] & 0xc0) != 0x80) return -1;
                cp = (cp & 0x1f) << 6 | (p[1] & 0x3f);
                p += 2;
                ascii = false;
            }
            const LatinCaseTable::Char &c = chars[cp];
            if (!c.usable) return -1;
            pending = c.rank;
            left = c.count;
        }
    }

    // True when the rest of the text is of characters the table stands for
    // (every ASCII character is).
    bool RestUsable(const LatinCaseTable::Char *chars)
    {
        left = 0;
        for (;;) {
            while (*p != 0 && *p < 0x80) p++;
            if (*p == 0) return true;
            if (Next(chars) < 0) return false;
            left = 0;
        }
    }
};

}  // namespace

int LatinCaseTable::Kind(const char *text) const
{
    RankCursor x{reinterpret_cast<const unsigned char *>(text)};
    if (!x.RestUsable(chars_)) return kUnusable;
    return x.ascii ? kAscii : kLatin;
}

int LatinCaseTable::Compare(const char *a, const char *b, int bKind) const
{
    if (bKind == kUnusable) return 2;
    RankCursor x{reinterpret_cast<const unsigned char *>(a)};
    RankCursor y{reinterpret_cast<const unsigned char *>(b)};
    int order = 0;
    // While both are ASCII: one rank or none a character.
    for (;;) {
        const unsigned c = *x.p, d = *y.p;
        if ((c | d) >= 0x80) break;
        if (c == d) {
            if (c == 0) return 0;  // equal ASCII texts but for ignored characters
            x.p++, y.p++;
            continue;
        }
        if (c != 0 && chars_[c].count == 0) {
            x.p++;
            continue;
        }
        if (d != 0 && chars_[d].count == 0) {
            y.p++;
            continue;
        }
        const unsigned rc = c == 0 ? 0 : chars_[c].rank[0], rd = d == 0 ? 0 : chars_[d].rank[0];
        if (rc != rd) {
            order = rc < rd ? -1 : 1;
            goto decided;
        }
        x.p++, y.p++;
    }
    for (;;) {
        const int rx = x.Next(chars_), ry = y.Next(chars_);
        if (rx < 0 || ry < 0) return 2;
        if (rx != ry) {
            order = rx < ry ? -1 : 1;
            break;
        }
        if (rx == 0) break;
    }
decided:
    // The order holds only for texts the table stands for whole: a rule
    // for a later character could change the weights before it.
    if (!x.RestUsable(chars_)) return 2;
    // Equal weights: the later levels decide, unless both are ASCII.
    if (order == 0 && !(x.ascii && bKind == kAscii)) return 2;
    return order;
}

const LatinCaseTable *LatinCaseTableOf(const UCollator *coll)
{
    static std::once_flag once;
    static LatinCaseTable *table = nullptr;
    if (!coll) return nullptr;
    std::call_once(once, [coll] {
        auto *made = new LatinCaseTable;  // kept for the process, as the collator is
        if (made->Make(coll)) table = made;
        else delete made;
    });
    return table;
}

}  // namespace vemo

// The caseless order of texts of any script of the Basic Multilingual
// Plane without folding them: each character stands for its primary
// weights, learned from the collator the first time the character is met,
// so most comparisons end at the first primary difference.
#include <string.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "vemo_unicode.h"

namespace vemo {

namespace {

constexpr uint32_t kPlane = 0x10000;
constexpr uint32_t kLearned = 1;  // head: the entry is filled
constexpr uint32_t kUsable = 2;   // head: the table stands for the character
constexpr size_t kMaxWeights = 3;

// The code point at p (not at the NUL) and its length in *len; 0 for a
// sequence that is ill-formed or beyond the plane.
inline uint32_t DecodeBmp(const unsigned char *p, int *len)
{
    const uint32_t c = p[0];
    if (c < 0x80) {
        *len = 1;
        return c;
    }
    if (c < 0xc2) return 0;
    if (c < 0xe0) {
        if ((p[1] & 0xc0) != 0x80) return 0;
        *len = 2;
        return (c & 0x1f) << 6 | (p[1] & 0x3f);
    }
    if (c < 0xf0) {
        if ((p[1] & 0xc0) != 0x80 || (p[2] & 0xc0) != 0x80) return 0;
        const uint32_t cp = (c & 0x0f) << 12 | static_cast<uint32_t>(p[1] & 0x3f) << 6 | (p[2] & 0x3f);
        if (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
        *len = 3;
        return cp;
    }
    return 0;
}

}  // namespace

// Written once by whichever thread meets the character first (two that meet
// it at once write the same), read by all: the weights are stored before
// the head that says they are there.
struct WideCaseTable::Entry {
    uint32_t head;  // 0 not learned yet; kLearned, kUsable and the count << 8
    uint32_t weight[kMaxWeights];
};

WideCaseTable::~WideCaseTable()
{
    free(context_);
    free(entries_);
}

bool WideCaseTable::Make(const UCollator *coll)
{
    if (!coll || !CollatorOfPlainRules(coll)) return false;
    // Zeroed pages cost nothing until a character of theirs is learned.
    context_ = static_cast<uint8_t *>(calloc(kPlane, 1));
    entries_ = static_cast<Entry *>(calloc(kPlane, sizeof(Entry)));
    if (!context_ || !entries_) return false;
    USet *contractions = uset_openEmpty();
    if (!contractions) return false;
    UErrorCode err = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(coll, contractions, nullptr, true, &err);
    bool ok = U_SUCCESS(err);
    std::vector<UChar> buf(256);
    for (int32_t i = 0, n = ok ? uset_getItemCount(contractions) : 0; ok && i < n; i++) {
        UChar32 start = 0, end = 0;
        err = U_ZERO_ERROR;
        int32_t len = uset_getItem(contractions, i, &start, &end, buf.data(), static_cast<int32_t>(buf.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            buf.resize(static_cast<size_t>(len) + 1);
            err = U_ZERO_ERROR;
            len = uset_getItem(contractions, i, &start, &end, buf.data(), static_cast<int32_t>(buf.size()), &err);
        }
        if (U_FAILURE(err)) ok = false;
        // The characters after the first of a contraction (after the prefix
        // of a prefix rule, the character it applies to): a text holding
        // one may weigh otherwise than its characters do alone.
        for (int32_t k = 1; ok && k < len; k++) context_[buf[k]] = 1;
    }
    uset_close(contractions);
    if (ok) coll_ = coll;
    return ok;
}

const WideCaseTable::Entry *WideCaseTable::At(uint32_t cp) const
{
    Entry &e = entries_[cp];
    if (std::atomic_ref<uint32_t>(e.head).load(std::memory_order_acquire) != 0) return &e;
    char utf8[4] = {};
    if (cp < 0x80) {
        utf8[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        utf8[0] = static_cast<char>(0xc0 | cp >> 6);
        utf8[1] = static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        utf8[0] = static_cast<char>(0xe0 | cp >> 12);
        utf8[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        utf8[2] = static_cast<char>(0x80 | (cp & 0x3f));
    }
    uint32_t head = kLearned;
    CaseFold fold;
    std::vector<uint32_t> weights;
    if (fold.Fold(utf8)) {
        bool plain = true;
        for (int32_t k = 0; plain && k < fold.Length(); k++)
            plain = !U16_IS_SURROGATE(fold.Text()[k]) && !context_[fold.Text()[k]];
        if (plain && PrimariesOf(coll_, fold.Text(), fold.Length(), weights) && weights.size() <= kMaxWeights) {
            for (size_t i = 0; i < weights.size(); i++)
                std::atomic_ref<uint32_t>(e.weight[i]).store(weights[i], std::memory_order_relaxed);
            head |= kUsable | static_cast<uint32_t>(weights.size()) << 8;
        }
    }
    std::atomic_ref<uint32_t>(e.head).store(head, std::memory_order_release);
    return &e;
}

// Walks a text's primary weights.
struct WideCaseTable::Cursor {
    const unsigned char *p;
    const Entry *pending = nullptr;
    uint32_t left = 0;
    uint32_t at = 0;

    // 1 with the next weight in *w, 0 at the end, -1 at a character the
    // table does not stand for.
    int Next(const WideCaseTable &t, uint32_t *w)
    {
        for (;;) {
            if (left > 0) {
                left--;
                *w = std::atomic_ref<const uint32_t>(pending->weight[at++]).load(std::memory_order_relaxed);
                return 1;
            }
            if (*p == 0) return 0;
            int len = 0;
            const uint32_t cp = DecodeBmp(p, &len);
            if (cp == 0) return -1;
            p += len;
            const Entry *e = t.At(cp);
            const uint32_t head = std::atomic_ref<const uint32_t>(e->head).load(std::memory_order_relaxed);
            if (!(head & kUsable)) return -1;
            pending = e;
            at = 0;
            left = head >> 8;
        }
    }

    // True when the rest of the text is of characters the table stands for.
    bool RestUsable(const WideCaseTable &t)
    {
        while (*p != 0) {
            int len = 0;
            const uint32_t cp = DecodeBmp(p, &len);
            if (cp == 0) return false;
            p += len;
            if (!(std::atomic_ref<const uint32_t>(t.At(cp)->head).load(std::memory_order_relaxed) & kUsable))
                return false;
        }
        return true;
    }
};

bool WideCaseTable::Usable(const char *text) const
{
    Cursor c{reinterpret_cast<const unsigned char *>(text)};
    return c.RestUsable(*this);
}

int WideCaseTable::Compare(const char *a, const char *b) const
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    // The characters the two begin with alike weigh alike (b's are all
    // characters the table stands for): the weights after them decide.
    while (*x != 0 && *x == *y) x++, y++;
    if (*x == 0 && *y == 0) return 2;
    while (x > reinterpret_cast<const unsigned char *>(a) && (*x & 0xc0) == 0x80) x--, y--;
    Cursor cx{x}, cy{y};
    int order = 0;
    for (;;) {
        uint32_t wx = 0, wy = 0;
        const int rx = cx.Next(*this, &wx), ry = cy.Next(*this, &wy);
        if (rx < 0 || ry < 0) return 2;
        if (rx == 0 || ry == 0) {
            if (rx == ry) return 2;  // equal weights: the later levels decide
            order = rx == 0 ? -1 : 1;
            break;
        }
        if (wx != wy) {
            order = wx < wy ? -1 : 1;
            break;
        }
    }
    // The order holds only for a text the table stands for whole: a rule
    // for a later character could change the weights before it.
    if (!cx.RestUsable(*this)) return 2;
    return order;
}

const WideCaseTable *WideCaseTableOf(const UCollator *coll)
{
    static std::once_flag once;
    static WideCaseTable *table = nullptr;
    if (!coll) return nullptr;
    std::call_once(once, [coll] {
        auto *made = new WideCaseTable;  // kept for the process, as the collator is
        if (made->Make(coll)) table = made;
        else delete made;
    });
    return table;
}

}  // namespace vemo

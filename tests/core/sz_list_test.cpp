#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "vemo_szlist_layout.h"
#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"
#include "vlibc_unicode.h"

using namespace vemo::test;

namespace {

using Items = std::vector<std::string>;

Items ItemsOf(const SzList *l)
{
    Items v;
    for (int i = 0; i < l->nItem; i++) v.push_back(VLIBCSzListGet(l, i));
    return v;
}

SzList *Make(const Items &items, int sortType = SZLIST_UNSORTED)
{
    SzList *l = VLIBCSzListAlloc(512);
    for (const auto &s : items) EXPECT_GE(VLIBCSzListPush(&l, s.c_str()), 0);
    if (sortType != SZLIST_UNSORTED) VLIBCSzListSort(l, sortType);
    return l;
}

// The layout invariant every operation keeps.
void ExpectSound(const SzList *l)
{
    EXPECT_EQ(l->cbFree, l->offFree - SZLIST_HEADER_SIZE - 4 * l->nItem);
    EXPECT_EQ(l->offEmpty, l->cbTotal - 1);
    EXPECT_EQ(reinterpret_cast<const char *>(l)[l->offEmpty], '\0');
    EXPECT_GE(l->cbFree, 0);
}

}  // namespace

TEST(SzList, BlockNumbers)
{
    EXPECT_EQ(sizeof(SzList), 24u);
    EXPECT_EQ(offsetof(SzList, offItem), 24u);
    SzList *l = VLIBCSzListAlloc(100);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->cbTotal, 512);
    EXPECT_EQ(l->cbFree, 488);
    EXPECT_EQ(l->nItem, 0);
    EXPECT_EQ(l->sortType, SZLIST_UNSORTED);
    // Each text costs its length, its NUL and one 4-byte item offset.
    EXPECT_EQ(VLIBCSzListPush(&l, "abc"), 0);
    EXPECT_EQ(l->cbFree, 488 - 8);
    EXPECT_EQ(l->offItem[0], 512 - 4);
    ExpectSound(l);
    VLIBCSzListFree(l);

    l = VLIBCSzListAlloc(2000);
    EXPECT_EQ(l->cbTotal, 2000);
    EXPECT_EQ(l->cbFree, 1976);
    VLIBCSzListFree(l);
    VLIBCSzListFree(nullptr);
}

TEST(SzList, GrowthDoublesAndMovesTheBlock)
{
    // A text that fills the free space exactly needs no growth and leaves
    // the header and item array intact.
    SzList *l = VLIBCSzListAlloc(100);
    std::string fill(488 - 5, 'f');
    EXPECT_EQ(VLIBCSzListPush(&l, fill.c_str()), 0);
    EXPECT_EQ(l->cbTotal, 512);
    EXPECT_EQ(l->cbFree, 0);
    EXPECT_EQ(VLIBCSzListGet(l, 0), fill);
    ExpectSound(l);
    VLIBCSzListFree(l);

    l = VLIBCSzListAlloc(100);
    ASSERT_EQ(VLIBCSzListPush(&l, "first"), 0);
    SzList *before = l;
    std::string big(508, 'x');
    EXPECT_EQ(VLIBCSzListPush(&l, big.c_str()), 1);
    EXPECT_NE(l, before);
    EXPECT_EQ(l->cbTotal, 1024);
    EXPECT_EQ(ItemsOf(l), (Items{"first", big}));
    ExpectSound(l);

    // Many pushes keep every item; a text taken from the list itself
    // survives the move of the block it came from.
    for (int i = 0; i < 2000; i++) ASSERT_EQ(VLIBCSzListPush(&l, std::to_string(i).c_str()), i + 2);
    int n = l->nItem;
    for (int i = 0; i < 40; i++) ASSERT_GE(VLIBCSzListPush(&l, VLIBCSzListGet(l, 1)), 0);
    EXPECT_EQ(l->nItem, n + 40);
    EXPECT_EQ(VLIBCSzListGet(l, l->nItem - 1), big);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(VLIBCSzListGet(l, i + 2), std::to_string(i));
    ExpectSound(l);
    VLIBCSzListFree(l);
}

TEST(SzList, InsertGetRemoveAndEmptyMarkers)
{
    SzList *l = VLIBCSzListAlloc(0);
    EXPECT_EQ(VLIBCSzListInsert(&l, 5, "six"), 5);
    EXPECT_EQ(l->nItem, 6);
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(VLIBCSzListGet(l, i), "");
        EXPECT_TRUE(vemo::SzListIsEmptyMarker(l, i));
    }
    EXPECT_EQ(l->cbFree, 488 - 4 - 4 * 6);
    ExpectSound(l);
    // Searches skip the markers; a stored empty text is found.
    EXPECT_EQ(VLIBCSzListFind(l, ""), -1);
    EXPECT_EQ(VLIBCSzListPushFront(&l, "zero"), 0);
    EXPECT_EQ(VLIBCSzListInsert(&l, 2, ""), 2);
    EXPECT_EQ(VLIBCSzListFind(l, ""), 2);
    EXPECT_EQ(VLIBCSzListFind(l, "six"), 7);
    EXPECT_EQ(VLIBCSzListCaseFind(l, "SIX"), 7);

    EXPECT_EQ(VLIBCSzListCompact(l), l);
    EXPECT_EQ(ItemsOf(l), (Items{"zero", "", "six"}));
    ExpectSound(l);

    int free0 = l->cbFree;
    const char *removed = VLIBCSzListRemoveFirst(l);
    EXPECT_STREQ(removed, "zero");
    EXPECT_EQ(l->cbFree, free0 + 4);
    EXPECT_STREQ(VLIBCSzListRemoveLast(l), "six");
    EXPECT_EQ(ItemsOf(l), (Items{""}));
    ExpectSound(l);

    struct {
        int idx;
    } bad[] = {{-1}, {1}, {100}};
    for (auto c : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCSzListGet(l, c.idx), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCSzListRemove(l, c.idx), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    VLIBCSzListRemove(l, 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListRemoveLast(l), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    // NULL arguments and negative indexes.
    SzList *none = nullptr;
    EXPECT_EQ(VLIBCSzListInsert(&l, -1, "x"), -1);
    EXPECT_EQ(VLIBCSzListInsert(&l, 0, nullptr), -1);
    EXPECT_EQ(VLIBCSzListInsert(&none, 0, "x"), -1);
    EXPECT_EQ(VLIBCSzListPush(nullptr, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzListGet(nullptr, 0), nullptr);
    EXPECT_EQ(VLIBCSzListReset(nullptr), nullptr);

    // Reset empties and keeps the block.
    VLIBCSzListPush(&l, "again");
    SzList *same = VLIBCSzListReset(l);
    EXPECT_EQ(same, l);
    EXPECT_EQ(l->nItem, 0);
    EXPECT_EQ(l->cbFree, l->cbTotal - 24);
    ExpectSound(l);
    VLIBCSzListFree(l);
}

TEST(SzList, SortedInsertionAndHalvingSearch)
{
    struct Case {
        int type;
        Items pushes;
        Items order;
        std::vector<int> indexes;
        // clang-format off
    } cases[] = {
        {SZLIST_SORT_STRCMP, {"b", "a"}, {"a", "b"}, {0, 0}},
        {SZLIST_SORT_STRCMP, {"b", "B", "a", "b"}, {"B", "a", "b", "b"}, {0, 0, 1, 2}},
        {SZLIST_SORT_CASE, {"b", "A", "C"}, {"A", "b", "C"}, {0, 0, 2}},
        // The collator orders accented letters with their base letter.
        {SZLIST_SORT_CASE, {"zebra", "\xc3\xa9" "clair", "Apple"}, {"Apple", "\xc3\xa9" "clair", "zebra"}, {0, 0, 0}},
        {SZLIST_SORT_STRCMP, {"zebra", "\xc3\xa9" "clair", "Apple"}, {"Apple", "zebra", "\xc3\xa9" "clair"}, {0, 1, 0}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SzList *l = VLIBCSzListAlloc(0);
        VLIBCSzListSort(l, c.type);
        std::vector<int> got;
        for (const auto &s : c.pushes) got.push_back(VLIBCSzListPush(&l, s.c_str()));
        EXPECT_EQ(ItemsOf(l), c.order) << c.type;
        EXPECT_EQ(got, c.indexes) << c.type;
        VLIBCSzListFree(l);
    }

    // Halving search over a larger list of each type, hits and misses.
    for (int type : {SZLIST_SORT_STRCMP, SZLIST_SORT_CASE}) {
        SzList *l = VLIBCSzListAlloc(0);
        VLIBCSzListSort(l, type);
        for (int i = 299; i >= 0; i -= 2) {
            char name[16];
            snprintf(name, sizeof name, "Name%03d", i);
            ASSERT_GE(VLIBCSzListInsert(&l, 0, name), 0);
        }
        ASSERT_EQ(l->nItem, 150);
        for (int i = 1; i < 300; i += 2) {
            char name[16];
            snprintf(name, sizeof name, type == SZLIST_SORT_CASE ? "NAME%03d" : "Name%03d", i);
            int idx = type == SZLIST_SORT_CASE ? VLIBCSzListCaseFind(l, name) : VLIBCSzListFind(l, name);
            ASSERT_EQ(idx, i / 2) << name;
            snprintf(name, sizeof name, "Name%03d", i - 1);
            EXPECT_EQ(type == SZLIST_SORT_CASE ? VLIBCSzListCaseFind(l, name) : VLIBCSzListFind(l, name), -1);
        }
        VLIBCSzListFree(l);
    }

    // Each find refuses the other kind of sorted list.
    SzList *l = Make({"a"}, SZLIST_SORT_CASE);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListFind(l, "a"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(l);
    l = Make({"a"}, SZLIST_SORT_STRCMP);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListCaseFind(l, "A"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(l);
}

TEST(SzList, SetInPlaceGrowingAndSorted)
{
    SzList *l = Make({"alpha", "beta", "gamma"});
    int32_t off = l->offItem[1];
    EXPECT_EQ(VLIBCSzListSet(&l, 1, "bet"), 1);
    EXPECT_EQ(l->offItem[1], off);
    EXPECT_EQ(ItemsOf(l), (Items{"alpha", "bet", "gamma"}));
    ExpectSound(l);

    // A nearly full list whose item 0 gets a much longer text grows and
    // keeps every other item.
    VLIBCSzListReset(l);
    std::vector<std::string> want;
    while (l->cbFree > 12) {
        want.push_back("i" + std::to_string(want.size()));
        ASSERT_GE(VLIBCSzListPush(&l, want.back().c_str()), 0);
    }
    ASSERT_EQ(l->cbTotal, 512);
    std::string longer(700, 'L');
    EXPECT_EQ(VLIBCSzListSet(&l, 0, longer.c_str()), 0);
    EXPECT_GT(l->cbTotal, 512);
    want[0] = longer;
    EXPECT_EQ(ItemsOf(l), want);
    ExpectSound(l);
    // Setting an item to a text of the list itself.
    EXPECT_EQ(VLIBCSzListSet(&l, 1, VLIBCSzListGet(l, 0)), 1);
    EXPECT_EQ(VLIBCSzListGet(l, 1), longer);
    VLIBCSzListFree(l);

    // A sorted list is sorted again; the result is the text's new index.
    l = Make({"b", "d", "f"}, SZLIST_SORT_STRCMP);
    EXPECT_EQ(VLIBCSzListSet(&l, 0, "zz"), 2);
    EXPECT_EQ(ItemsOf(l), (Items{"d", "f", "zz"}));
    EXPECT_EQ(VLIBCSzListSet(&l, 2, "a"), 0);
    EXPECT_EQ(ItemsOf(l), (Items{"a", "d", "f"}));
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListSet(&l, 3, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzListSet(&l, 0, nullptr), -1);
    VLIBCSzListFree(l);
}

TEST(SzList, Sort)
{
    SzList *l = Make({"b", "C", "a"});
    VLIBCSzListInsert(&l, 5, "B");
    VLIBCSzListSort(l, SZLIST_SORT_STRCMP);
    EXPECT_EQ(l->sortType, SZLIST_SORT_STRCMP);
    EXPECT_EQ(ItemsOf(l), (Items{"B", "C", "a", "b"}));  // compacted and sorted
    ExpectSound(l);

    // A change to the other sorted order sorts again, so halving searches
    // keep working.
    VLIBCSzListSort(l, SZLIST_SORT_CASE);
    EXPECT_EQ(l->sortType, SZLIST_SORT_CASE);
    Items got = ItemsOf(l);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "a");
    EXPECT_EQ(got[3], "C");
    EXPECT_EQ(VLIBCSzListCaseFind(l, "c"), 3);
    EXPECT_EQ(VLIBCSzListCaseFind(l, "A"), 0);

    // Type 0 only marks the list unsorted; insertions then go where asked.
    VLIBCSzListSort(l, SZLIST_UNSORTED);
    EXPECT_EQ(ItemsOf(l), got);
    EXPECT_EQ(VLIBCSzListPushFront(&l, "z"), 0);

    // Sorting again with the recorded order does not reorder.
    SzList *s = Make({"b", "a"}, SZLIST_SORT_STRCMP);
    VLIBCSzListSort(s, SZLIST_SORT_STRCMP);
    EXPECT_EQ(ItemsOf(s), (Items{"a", "b"}));

    // Unknown orders are refused and change nothing.
    VLIBCErrorStateSetCode(0);
    VLIBCSzListSort(l, 5);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(l->sortType, SZLIST_UNSORTED);
    VLIBCSzListSort(nullptr, SZLIST_SORT_STRCMP);
    VLIBCSzListFree(s);
    VLIBCSzListFree(l);
}

TEST(SzList, JoinSizes)
{
    struct Case {
        Items items;
        const char *sep;
        int need;
        std::string text;
    } cases[] = {
        {{"a", "b", "c"}, ", ", 3 + 3 * 2 + 1, "a, b, c"},
        {{"one"}, ",", 5, "one"},
        {{"a", "", "b"}, "", 3, "ab"},
        {{"a", "", "b"}, ":", 6, "a::b"},
    };
    for (const auto &c : cases) {
        SzList *l = Make(c.items);
        char *buf = nullptr;
        size_t cb = 0;
        EXPECT_EQ(VLIBCSzListJoin(l, c.sep, &buf, &cb), c.need);
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(cb, static_cast<size_t>(c.need));
        EXPECT_EQ(std::string(buf), c.text);
        free(buf);
        VLIBCSzListFree(l);
    }

    // A larger buffer is kept (and zeroed past the text); a smaller one grows.
    SzList *l = Make({"ab", "cd"});
    size_t cb = 64;
    char *buf = static_cast<char *>(malloc(cb));
    memset(buf, 'X', cb);
    EXPECT_EQ(VLIBCSzListJoin(l, "-", &buf, &cb), 7);
    EXPECT_EQ(cb, 64u);
    EXPECT_STREQ(buf, "ab-cd");
    EXPECT_EQ(buf[63], '\0');
    cb = 2;
    EXPECT_EQ(VLIBCSzListJoin(l, "--", &buf, &cb), 9);
    EXPECT_EQ(cb, 9u);
    EXPECT_STREQ(buf, "ab--cd");

    // Empty markers join as empty items.
    VLIBCSzListInsert(&l, 3, "ef");
    EXPECT_EQ(VLIBCSzListJoin(l, "/", &buf, &cb), 2 + 2 + 0 + 2 + 4 + 1);
    EXPECT_STREQ(buf, "ab/cd//ef");

    // An empty list gives 0 and leaves the buffer alone.
    VLIBCSzListReset(l);
    strcpy(buf, "keep");
    EXPECT_EQ(VLIBCSzListJoin(l, ",", &buf, &cb), 0);
    EXPECT_STREQ(buf, "keep");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListJoin(l, nullptr, &buf, &cb), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzListJoin(l, ",", &buf, nullptr), -1);
    free(buf);
    VLIBCSzListFree(l);
}

namespace {

// One row of the And/Or tables: the two lists with their sort types, the
// first list after the operation in place, and the new list's items and type.
struct SetCase {
    Items a;
    int ta;
    Items b;
    int tb;
    Items inPlace;
    Items fresh;  // result in a new list
    int freshType;
};

using SetOp = SzList *(*)(SzList **ppA, const SzList *pB, int flags);

// Each row: a new list leaves the first untouched; in place the first list
// holds the result and keeps its sort type.
void ExpectSetRows(SetOp op, const std::vector<SetCase> &cases)
{
    for (const auto &c : cases) {
        SzList *b = Make(c.b, c.tb);
        SzList *a = Make(c.a, c.ta);
        SzList *fresh = op(&a, b, SZLIST_FLAG_NEW_LIST);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, a);
        EXPECT_EQ(ItemsOf(fresh), c.fresh);
        EXPECT_EQ(fresh->sortType, c.freshType);
        EXPECT_EQ(ItemsOf(a).size(), c.a.size());  // the first list is untouched
        SzList *r = op(&a, b, 0);
        EXPECT_EQ(r, a);
        EXPECT_EQ(ItemsOf(a), c.inPlace);
        EXPECT_EQ(a->sortType, c.ta);
        ExpectSound(a);
        VLIBCSzListFree(fresh);
        VLIBCSzListFree(a);
        VLIBCSzListFree(b);
    }
}

}  // namespace

TEST(SzList, And)
{
    ExpectSetRows([](SzList **ppA, const SzList *pB, int flags) { return VLIBCSzListAnd(*ppA, pB, flags); },
                  {
                      {{"a", "b", "c", "d"}, 1, {"b", "d", "e"}, 1, {"b", "d"}, {"b", "d"}, 1},
                      // A new list takes the second list's copy of each text.
                      {{"a", "B", "c"}, 16, {"A", "C"}, 16, {"a", "c"}, {"A", "C"}, 16},
                      {{"c", "x", "a"}, 0, {"a", "b", "c"}, 1, {"c", "a"}, {"c", "a"}, 0},
                      {{"c", "x", "A"}, 0, {"a", "b", "c"}, 16, {"c", "A"}, {"c", "a"}, 0},
                      // Second unsorted: byte comparison; every match repeats in a new list.
                      {{"a", "b", "c"}, 0, {"c", "a", "a", "B"}, 0, {"a", "c"}, {"a", "a", "c"}, 0},
                      {{"a", "b", "c"}, 1, {"c", "a"}, 0, {"a", "c"}, {"a", "c"}, 0},
                  });

    // In place the first list is compacted first.
    SzList *a = Make({"x"});
    VLIBCSzListInsert(&a, 3, "y");
    SzList *b = Make({"y", "x"});
    EXPECT_EQ(VLIBCSzListAnd(a, b, 0), a);
    EXPECT_EQ(ItemsOf(a), (Items{"x", "y"}));
    // A list with itself stays as it is.
    EXPECT_EQ(VLIBCSzListAnd(a, a, 0), a);
    EXPECT_EQ(ItemsOf(a), (Items{"x", "y"}));

    SzList *s1 = Make({"a"}, 1);
    SzList *s16 = Make({"a"}, 16);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListAnd(s1, s16, 0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzListAnd(nullptr, s16, 0), nullptr);
    EXPECT_EQ(ItemsOf(s1), (Items{"a"}));
    for (SzList *p : {a, b, s1, s16}) VLIBCSzListFree(p);
}

TEST(SzList, Or)
{
    ExpectSetRows(VLIBCSzListOr,
                  {
                      {{"a", "c"}, 1, {"b", "c", "d"}, 1, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, 1},
                      // Texts equal without regard to case appear once.
                      {{"a", "C"}, 16, {"A", "b"}, 16, {"a", "b", "C"}, {"a", "b", "C"}, 16},
                      // First sorted, second unsorted: in place sorted again; a new list
                      // keeps the order of the walk and is unsorted.
                      {{"b", "d"}, 1, {"c", "a", "b"}, 0, {"a", "b", "c", "d"}, {"b", "d", "c", "a"}, 0},
                      // Both unsorted: second-list items missing from the first, in order.
                      {{"x", "y"}, 0, {"y", "z", "w"}, 0, {"x", "y", "z", "w"}, {"x", "y", "z", "w"}, 0},
                      // First unsorted, second sorted.
                      {{"q", "b", "p"}, 0, {"a", "b", "c"}, 1, {"q", "p", "a", "b", "c"}, {"a", "b", "c", "q", "p"}, 0},
                  });

    // In place the first list grows; the caller's pointer follows it.
    SzList *a = Make({"start"});
    SzList *b = VLIBCSzListAlloc(0);
    for (int i = 0; i < 300; i++) VLIBCSzListPush(&b, ("item" + std::to_string(i)).c_str());
    SzList *before = a;
    EXPECT_EQ(VLIBCSzListOr(&a, b, 0), a);
    EXPECT_NE(a, before);
    EXPECT_EQ(a->nItem, 301);
    EXPECT_STREQ(VLIBCSzListGet(a, 300), "item299");
    ExpectSound(a);
    // With itself nothing is added.
    EXPECT_EQ(VLIBCSzListOr(&a, a, 0), a);
    EXPECT_EQ(a->nItem, 301);

    SzList *s1 = Make({"a"}, 1);
    SzList *s16 = Make({"a"}, 16);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListOr(&s1, s16, SZLIST_FLAG_NEW_LIST), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzListOr(nullptr, s16, 0), nullptr);
    for (SzList *p : {a, b, s1, s16}) VLIBCSzListFree(p);
}

TEST(SzList, ExpandKeepsItemsAndMarkers)
{
    SzList *l = Make({"one", "two"});
    VLIBCSzListInsert(&l, 3, "four");
    VLIBCSzListRemove(l, 0);  // leaves unused text space behind
    SzList *e = VLIBCSzListExpand(l);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cbTotal, 1024);
    EXPECT_EQ(ItemsOf(e), (Items{"two", "", "four"}));
    EXPECT_TRUE(vemo::SzListIsEmptyMarker(e, 1));
    // Texts are packed anew: only the stored texts take space.
    EXPECT_EQ(e->cbFree, 1024 - 24 - 3 * 4 - 4 - 5);
    ExpectSound(e);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzListExpand(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(e);
}

TEST(SzListImage, RoundTripAndByteOrder)
{
    SzList *l = Make({"b", "a", "c"}, SZLIST_SORT_CASE);
    VLIBCSzListPush(&l, "\xc3\xa9t\xc3\xa9");
    std::vector<unsigned char> img(static_cast<size_t>(l->cbTotal));
    vemo::SzListImageWrite(l, img.data());
    // Little-endian fields at their fixed offsets.
    auto le = [&](size_t off) { return img[off] | img[off + 1] << 8 | img[off + 2] << 16 | img[off + 3] << 24; };
    EXPECT_EQ(le(0), 512);
    EXPECT_EQ(le(4), 4);
    EXPECT_EQ(le(12), 16);
    EXPECT_EQ(le(16), l->offFree);
    EXPECT_EQ(le(20), 511);
    EXPECT_STREQ(reinterpret_cast<const char *>(img.data()) + le(24), "a");

    ASSERT_TRUE(vemo::SzListImageCheck(img.data(), img.size()));
    SzList *back = vemo::SzListImageRead(img.data(), img.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ItemsOf(back), ItemsOf(l));
    EXPECT_EQ(back->sortType, SZLIST_SORT_CASE);
    EXPECT_EQ(back->cbFree, l->cbFree);
    // The copy is a working list.
    EXPECT_EQ(VLIBCSzListPush(&back, "B"), 1);  // before the equal "b"
    VLIBCSzListFree(back);
    VLIBCSzListFree(l);
}

TEST(SzListImage, DamagedImagesAreRefused)
{
    SzList *l = Make({"x", "y"});
    const size_t n = static_cast<size_t>(l->cbTotal);
    std::vector<unsigned char> good(n);
    vemo::SzListImageWrite(l, good.data());
    auto put = [](std::vector<unsigned char> &v, size_t off, uint32_t x) {
        for (int i = 0; i < 4; i++) v[off + i] = static_cast<unsigned char>(x >> (8 * i));
    };
    struct Damage {
        const char *what;
        size_t off;
        uint32_t value;
    } damages[] = {
        {"total differs from length", 0, 1024}, {"negative count", 4, 0xFFFFFFFFu},
        {"count past the texts", 4, 200},       {"unknown sort type", 12, 5},
        {"free offset past the end", 16, 513},  {"empty text not the last byte", 20, 100},
        {"item inside the header", 24, 4},      {"item inside the free gap", 28, 100},
        {"item past the end", 28, 512},
    };
    for (const auto &d : damages) {
        std::vector<unsigned char> bad = good;
        put(bad, d.off, d.value);
        EXPECT_FALSE(vemo::SzListImageCheck(bad.data(), bad.size())) << d.what;
    }
    std::vector<unsigned char> bad = good;
    bad[n - 1] = 'z';
    EXPECT_FALSE(vemo::SzListImageCheck(bad.data(), bad.size()));
    EXPECT_FALSE(vemo::SzListImageCheck(good.data(), n - 1));
    EXPECT_FALSE(vemo::SzListImageCheck(good.data(), 10));
    EXPECT_FALSE(vemo::SzListImageCheck(nullptr, n));
    EXPECT_TRUE(vemo::SzListImageCheck(good.data(), n));
    VLIBCSzListFree(l);
}

namespace {

// The caseless comparison as it stood before texts were folded once per
// sort or search: both texts converted and upper-cased by ICU on every call,
// then collated by the root locale; -2 when a text is not UTF-8.
int CaseCmpReference(const char *a, const char *b)
{
    static UCollator *coll = [] {
        UErrorCode err = U_ZERO_ERROR;
        return ucol_open("", &err);
    }();
    auto upper = [](const char *s, std::vector<UChar> *out) -> bool {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strFromUTF8(nullptr, 0, &n, s, -1, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return false;
        std::vector<UChar> wide(static_cast<size_t>(n) + 1);
        err = U_ZERO_ERROR;
        u_strFromUTF8(wide.data(), n + 1, &n, s, -1, &err);
        if (U_FAILURE(err)) return false;
        err = U_ZERO_ERROR;
        int32_t m = u_strToUpper(nullptr, 0, wide.data(), n, "", &err);
        out->assign(static_cast<size_t>(m) + 1, 0);
        err = U_ZERO_ERROR;
        u_strToUpper(out->data(), m + 1, wide.data(), n, "", &err);
        out->resize(static_cast<size_t>(m));
        return U_SUCCESS(err) != 0;
    };
    std::vector<UChar> ua, ub;
    if (!upper(a, &ua) || !upper(b, &ub)) return -2;
    UCollationResult r =
        ucol_strcoll(coll, ua.data(), static_cast<int32_t>(ua.size()), ub.data(), static_cast<int32_t>(ub.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// The halving search of a sorted list with the reference comparison (a
// failed comparison ends it).
int SearchReference(const Items &sorted, const std::string &text)
{
    int lo = 0, hi = static_cast<int>(sorted.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = CaseCmpReference(sorted[static_cast<size_t>(mid)].c_str(), text.c_str());
        if (r == -2) break;
        if (r == 0) return mid;
        if (r < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return ~lo;
}

// Names in mixed case that differ only in case, letters beyond ASCII whose
// upper case is longer (sharp s, ligatures, Greek with two accents),
// ignorable and combining characters, empty and long texts (past the stack
// buffers, also only after upper-casing), and bytes that are not UTF-8.
Items CaselessTable()
{
    std::string greek;
    for (int i = 0; i < 127; i++) greek += "\xce\x90";  // 2 bytes, 3 units upper-cased
    std::string longAscii(300, 'x');
    Items t = {"photo",
               "Photo",
               "PHOTO",
               "pHoTo",
               "photos",
               "Photo_1",
               "photo_1",
               "PHOTO_10",
               "photo_9",
               "Music",
               "music",
               "MUSIC",
               "DOCS",
               "docs",
               "\xc3\x84rger",
               "\xc3\xa4rger",
               "\xc3\x84RGER",
               "Arger",
               "arger",
               "donn\xc3\xa9"
               "es",
               "Donn\xc3\xa9"
               "es",
               "DONN\xc3\x89"
               "ES",
               "donnees",
               "donne\xcc\x81"
               "es",
               "stra\xc3\x9f"
               "e",
               "STRASSE",
               "strasse",
               "\xef\xac\x81"
               "le",
               "FILE",
               "file",
               "\xc4\xb0stanbul",
               "istanbul",
               "ISTANBUL",
               "\xc4\xb1",
               "I",
               "i",
               "\xcf\x83",
               "\xce\xa3",
               "\xcf\x82",
               "a\xe2\x80\x8b"
               "b",
               "ab",
               "AB",
               "",
               "",
               " ",
               "a b",
               "a-b",
               "a_b",
               "\t",
               "Z",
               "z",
               "\xe6\x97\xa5\xe6\x9c\xac",
               "\xf0\x9f\x93\x81",
               "\xff",
               "ab\xc3",
               "\xc0\x80",
               "ok\xed\xa0\x80",
               "\xff",
               greek,
               "\xce\x90" + greek.substr(2),
               longAscii,
               std::string(300, 'X'),
               longAscii + "\xff",
               longAscii + "y"};
    return t;
}

}  // namespace

// Sorting, sorted insertion and both finds of a caseless list give exactly
// what the comparison applied pair by pair gives: the same order of items
// (ties and texts that are not UTF-8 where qsort left them), the same
// insertion indexes and the same hits.
TEST(SzList, CaselessOrderMatchesThePairwiseComparison)
{
    const Items base = CaselessTable();
    // Every pair compares as before.
    for (const auto &a : base)
        for (const auto &b : base)
            ASSERT_EQ(VLIBCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str()), CaseCmpReference(a.c_str(), b.c_str()))
                << a << " / " << b;

    // The table three times over in a shuffled order: many ties.
    Items texts;
    for (int r = 0; r < 3; r++) texts.insert(texts.end(), base.begin(), base.end());
    unsigned x = 12345;
    for (size_t i = texts.size() - 1; i > 0; i--) {
        x = x * 1103515245 + 12345;
        std::swap(texts[i], texts[(x >> 8) % (i + 1)]);
    }

    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{64}, texts.size()}) {
        SzList *l = VLIBCSzListAlloc(0);
        for (size_t i = 0; i < n; i++) ASSERT_GE(VLIBCSzListPush(&l, texts[i].c_str()), 0);
        std::vector<int32_t> want(l->offItem, l->offItem + l->nItem);
        // (qsort_r takes no null array, which an empty vector may give.)
        if (!want.empty())
            qsort_r(
                want.data(), want.size(), sizeof(int32_t),
                [](const void *a, const void *b, void *list) {
                    const char *base = static_cast<const char *>(list);
                    return CaseCmpReference(base + *static_cast<const int32_t *>(a),
                                            base + *static_cast<const int32_t *>(b));
                },
                l);
        VLIBCSzListSort(l, SZLIST_SORT_CASE);
        EXPECT_EQ(std::vector<int32_t>(l->offItem, l->offItem + l->nItem), want) << n << " items";
        ExpectSound(l);
        VLIBCSzListFree(l);
    }

    // Sorted insertion, text by text, against the reference search.
    SzList *l = VLIBCSzListAlloc(0);
    VLIBCSzListSort(l, SZLIST_SORT_CASE);
    SzList *unsorted = VLIBCSzListAlloc(0);
    Items want;
    for (const auto &t : texts) {
        int r = SearchReference(want, t);
        int at = r >= 0 ? r : ~r;
        want.insert(want.begin() + at, t);
        ASSERT_EQ(VLIBCSzListPush(&l, t.c_str()), at) << t;
        ASSERT_GE(VLIBCSzListPush(&unsorted, t.c_str()), 0);
    }
    EXPECT_EQ(ItemsOf(l), want);

    // Finds, by the stored texts and by others in another case.
    Items wanted = base;
    for (const auto &t : base) {
        std::string u = t, lo = t;
        for (char &c : u)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (char &c : lo)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        wanted.push_back(u);
        wanted.push_back(lo);
    }
    wanted.push_back("not there");
    for (const auto &w : wanted) {
        int r = SearchReference(want, w);
        EXPECT_EQ(VLIBCSzListCaseFind(l, w.c_str()), r >= 0 ? r : -1) << w;
        int first = -1;
        for (size_t i = 0; i < texts.size() && first < 0; i++)
            if (CaseCmpReference(texts[i].c_str(), w.c_str()) == 0) first = static_cast<int>(i);
        EXPECT_EQ(VLIBCSzListCaseFind(unsorted, w.c_str()), first) << w;
    }
    VLIBCSzListFree(unsorted);
    VLIBCSzListFree(l);
}

// Share and user names as boxes abroad have them (Greek, Cyrillic and CJK
// among Latin ones, in mixed case, some alike but for case or accents):
// sorted insertion, sorting and finds in another case give what the
// comparison applied pair by pair gives.
TEST(SzList, CaselessOrderOnMixedScripts)
{
    static const char *const kStems[] = {"Photo",
                                         "photo",
                                         "DOCS",
                                         "\xc3\x84rger",
                                         "donn\xc3\xa9"
                                         "es",
                                         "\xce\xa6\xcf\x89\xcf\x84\xce\xbf",
                                         "\xcf\x86\xcf\x89\xcf\x84\xce\xbf",
                                         "\xce\x86\xce\xbb\xce\xbc\xcf\x80\xce\xbf\xcf\x85\xce\xbc",
                                         "\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b",
                                         "\xd0\xb4\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b",
                                         "\xd0\x99\xd0\xbe\xd0\xb3\xd0\xb0",
                                         "\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0",
                                         "\xe5\x86\x99\xe7\x9c\x9f",
                                         "\xe6\x96\x87\xe6\x9b\xb8",
                                         "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf",
                                         "\xec\x82\xac\xec\xa7\x84"};
    const size_t nStems = sizeof kStems / sizeof kStems[0];
    Items texts;
    unsigned long long x = 2463534242ull;
    for (size_t i = 0; i < 1500; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string t = kStems[x % nStems];
        // A few alike but for the number, many apart.
        t += (x >> 20) % 3 == 0 ? "" : "_" + std::to_string((x >> 24) % 400);
        texts.push_back(t);
    }

    SzList *l = VLIBCSzListAlloc(0);
    VLIBCSzListSort(l, SZLIST_SORT_CASE);
    Items want;
    for (const auto &t : texts) {
        int r = SearchReference(want, t);
        int at = r >= 0 ? r : ~r;
        want.insert(want.begin() + at, t);
        ASSERT_EQ(VLIBCSzListPush(&l, t.c_str()), at) << t;
    }
    EXPECT_EQ(ItemsOf(l), want);

    SzList *unsorted = Make(texts);
    std::vector<int32_t> sorted(unsorted->offItem, unsorted->offItem + unsorted->nItem);
    qsort_r(
        sorted.data(), sorted.size(), sizeof(int32_t),
        [](const void *a, const void *b, void *list) {
            const char *base = static_cast<const char *>(list);
            return CaseCmpReference(base + *static_cast<const int32_t *>(a), base + *static_cast<const int32_t *>(b));
        },
        unsorted);
    SzList *resorted = Make(texts);
    VLIBCSzListSort(resorted, SZLIST_SORT_CASE);
    EXPECT_EQ(std::vector<int32_t>(resorted->offItem, resorted->offItem + resorted->nItem), sorted);

    for (size_t i = 0; i < texts.size(); i += 7) {
        std::string w = texts[i];
        for (char &c : w)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const std::string &sought : {w, texts[i], texts[i] + "\xce\xb1", std::string("\xce\xb1") + texts[i]}) {
            int r = SearchReference(want, sought);
            EXPECT_EQ(VLIBCSzListCaseFind(l, sought.c_str()), r >= 0 ? r : -1) << sought;
        }
    }
    // The linear find of an unsorted list: the first item equal to the text.
    for (size_t i = 0; i < texts.size(); i += 97) {
        int first = -1;
        for (size_t k = 0; k < texts.size() && first < 0; k++)
            if (CaseCmpReference(texts[k].c_str(), texts[i].c_str()) == 0) first = static_cast<int>(k);
        EXPECT_EQ(VLIBCSzListCaseFind(unsorted, texts[i].c_str()), first) << texts[i];
    }
    VLIBCSzListFree(resorted);
    VLIBCSzListFree(unsorted);
    VLIBCSzListFree(l);
}

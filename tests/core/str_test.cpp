/*
 * Runs the string, tokenizing and buffer-growing helpers over tables of inputs and compares the
 * return value, the text produced and, for many refused calls, the error code. That code is state
 * kept outside the calls, so tests set it to 0 before a failing call; otherwise a value left by an
 * earlier failure could satisfy the check. Here 0x0D00 goes with a bad argument, 0x0100 with an
 * output that is too small and 0x0200 with a failed allocation. Token results pass through
 * ItemsOf, which turns a list into a comparable vector, and VSetOnce exposes single steps of the
 * formatting loop.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_string.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

using Items = std::vector<std::string>;

// Copies each item into a std::string, so the result stays valid after the list is reset or freed.
Items ItemsOf(const SzList *l)
{
    Items v;
    for (int i = 0; i < l->nItem; i++) v.push_back(VLIBCSzListGet(l, i));
    return v;
}

// Makes one VLIBCStrVSet call and hands back its raw result, so a test can see the "grown, call
// again" step. A va_list cannot be reused once it has been consumed, so a retry has to be a new
// call of this helper, which starts the arguments afresh.
int VSetOnce(char **buf, size_t *cb, size_t *len, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int r = VLIBCStrVSet(buf, cb, len, format, args);
    va_end(args);
    return r;
}

}  // namespace

TEST(StrTrimSpace, Cases)
{
    // White space goes first and then one enclosing pair of quotes: ` "a b" ` becomes `a b`. A
    // quote without a partner at the other end stays, as in `"a`, and blanks inside the text are
    // kept.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"  abc \t\r\n", "abc"},
        {"   ", ""},
        {"", ""},
        {"\"", "\""},
        {"\"\"", ""},
        {" \"a b\" ", "a b"},
        {"\"a", "\"a"},
        {"\"\"x\"\"", "\"x\""},  // one pair only
        {"a  b", "a  b"},
    };
    for (const auto &c : cases) {
        std::string text = c.in;
        // A null output means trimming in place. The std::string does not learn its new length, so
        // the result is compared through c_str(), up to the NUL.
        EXPECT_EQ(VLIBCStrTrimSpace(text.data(), nullptr), static_cast<int>(strlen(c.out))) << c.in;
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
        char out[32];
        std::string again = c.in;
        EXPECT_EQ(VLIBCStrTrimSpace(again.data(), out), static_cast<int>(strlen(c.out)));
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(again, c.in);  // the text itself is left alone
    }
    char text[] = "  x  ";
    VLIBCErrorStateSetCode(0);
    // An output that points into the text itself is refused.
    EXPECT_EQ(VLIBCStrTrimSpace(text, text + 2), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCStrTrimSpace(nullptr, nullptr), -1);
}

TEST(StrTok, TokensWithAndWithoutEmptyOnes)
{
    // Both functions treat each delimiter character as a separator, but only VLIBCStrSep keeps
    // empty fields: ",a," gives one token against the three items "", "a", "". For an empty text
    // the counts are 0 and 1.
    struct Case {
        const char *text;
        const char *delim;
        Items tok;
        Items sep;
    } cases[] = {
        {"a,,b", ",", {"a", "b"}, {"a", "", "b"}},           {",a,", ",", {"a"}, {"", "a", ""}}, {"", ",", {}, {""}},
        {"a b\tc", " \t", {"a", "b", "c"}, {"a", "b", "c"}}, {"one", ",", {"one"}, {"one"}},
    };
    for (const auto &c : cases) {
        SzList *l = VLIBCSzListAlloc(0);
        EXPECT_EQ(VLIBCStrTok(c.text, c.delim, &l), static_cast<int>(c.tok.size())) << c.text;
        EXPECT_EQ(ItemsOf(l), c.tok) << c.text;
        // Without the reset the tokens from VLIBCStrTok would still stand in front of the
        // separated items.
        VLIBCSzListReset(l);
        EXPECT_EQ(VLIBCStrSep(c.text, c.delim, &l), static_cast<int>(c.sep.size())) << c.text;
        EXPECT_EQ(ItemsOf(l), c.sep) << c.text;
        VLIBCSzListFree(l);
    }

    // The text has to be a writable array, as the cursor is a plain char pointer. The first call
    // skips the leading "::", and once the text is used up further calls keep returning NULL.
    char text[] = "::x::y:";
    char *cursor = text;
    EXPECT_STREQ(VLIBCStrTokNext(&cursor, ":"), "x");
    EXPECT_STREQ(VLIBCStrTokNext(&cursor, ":"), "y");
    EXPECT_EQ(VLIBCStrTokNext(&cursor, ":"), nullptr);
    EXPECT_EQ(VLIBCStrTokNext(&cursor, ":"), nullptr);

    // A list pointer that holds NULL is an error; no list is created for the caller.
    SzList *none = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCStrTok("a", ",", &none), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCStrSep(nullptr, ",", &none), -1);
    EXPECT_EQ(VLIBCStrTok("a", nullptr, &none), -1);
}

TEST(StrSepPair, Cases)
{
    // The split is at the first '=', so "a=b=c" gives "a" and "b=c". Both sides are trimmed and
    // the value loses its quotes. An empty value is accepted, an empty key is not, even when it is
    // empty only after trimming, and a failure pushes nothing.
    struct Case {
        const char *text;
        int result;
        Items pushed;
    } cases[] = {
        {"key = \"v a\" ", 0, {"key", "v a"}},
        {"k=", 0, {"k", ""}},
        {"a=b=c", 0, {"a", "b=c"}},
        {"=v", -1, {}},
        {"  =v", -1, {}},
        {"noequal", -1, {}},
    };
    for (const auto &c : cases) {
        SzList *l = VLIBCSzListAlloc(0);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCStrSepPair(c.text, &l), c.result) << c.text;
        EXPECT_EQ(ItemsOf(l), c.pushed) << c.text;
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << c.text;
        }
        VLIBCSzListFree(l);
    }
}

TEST(StrReplace, FirstOccurrenceOnly)
{
    char text[32] = "a-b-c";
    char out[32];
    EXPECT_EQ(VLIBCStrReplace(text, "-", "+=", out, sizeof out), 1);
    EXPECT_STREQ(out, "a+=b-c");
    EXPECT_STREQ(text, "a-b-c");
    // With a null output the text is changed in place, so the size given is that of the text's own
    // array.
    EXPECT_EQ(VLIBCStrReplace(text, "-", "+=", nullptr, sizeof text), 1);
    EXPECT_STREQ(text, "a+=b-c");
    EXPECT_EQ(VLIBCStrRemove(text, "+=", nullptr, sizeof text), 1);
    EXPECT_STREQ(text, "ab-c");
    // The result goes to out, so text stays "ab-c", which the remaining checks build on.
    EXPECT_EQ(VLIBCStrRemove(text, "b-", out, sizeof out), 1);
    EXPECT_STREQ(out, "ac");

    // Not found: 0, the output gets the text unchanged.
    EXPECT_EQ(VLIBCStrReplace(text, "zz", "y", out, sizeof out), 0);
    EXPECT_STREQ(out, "ab-c");
    EXPECT_STREQ(text, "ab-c");
    // An output of the size the result needs (length + new - old + 1) is
    // enough for "not found", also when it could not hold the text itself.
    VLIBCErrorStateSetCode(0);
    char small[2] = "?";
    // The result would need 4 + 0 - 4 + 1 = 1 byte, so two bytes pass the size check although
    // "ab-c" takes five. The output is then left empty rather than holding a cut text.
    EXPECT_EQ(VLIBCStrReplace(text, "zzzz", "", small, sizeof small), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(VLIBCStrRemove(text, "zzz", small, sizeof small), 0);

    // The size must hold the result: length + new - old + 1.
    VLIBCErrorStateSetCode(0);
    // "ab-c" with "b" replaced by "xyz" needs 4 + 3 - 1 + 1 = 7 bytes, so 6 is refused and 7 is
    // just enough.
    EXPECT_EQ(VLIBCStrReplace(text, "b", "xyz", out, 6), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(VLIBCStrReplace(text, "b", "xyz", out, 7), 1);
    EXPECT_STREQ(out, "axyz-c");
    EXPECT_EQ(VLIBCStrRemove(text, "ab-", out, 2), 1);
    EXPECT_STREQ(out, "c");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCStrReplace(text, nullptr, "x", out, sizeof out), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(StrCaseLower, AsciiOnly)
{
    char text[] = "AbC-\xc3\x84Z";  // the bytes of a non-ASCII letter stay
    char out[16];
    EXPECT_EQ(VLIBCStrCaseLower(text, 0, out, sizeof out), out);
    EXPECT_STREQ(out, "abc-\xc3\x84z");
    // In place, the size of 0 is not held against the call, and the returned pointer is the text
    // itself.
    EXPECT_EQ(VLIBCStrCaseLower(text, 0, nullptr, 0), text);
    EXPECT_STREQ(text, "abc-\xc3\x84z");
    VLIBCErrorStateSetCode(0);
    // strlen leaves no room for the terminating NUL, so the size is one byte short.
    EXPECT_EQ(VLIBCStrCaseLower(text, 0, out, strlen(text)), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(VLIBCStrCaseLower(nullptr, 0, out, sizeof out), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(StrDecodeColon, Cases)
{
    // ";," stands for ':' and ";;" for ';'. A ';' followed by anything else, or by the end of the
    // text, ends the output there: "a;xb" gives "a".
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a;,b", "a:b"}, {"a;;b", "a;b"}, {"ab;", "ab"}, {"a;xb", "a"}, {";,;,;;", "::;"}, {"plain", "plain"},
    };
    for (const auto &c : cases) {
        char out[16];
        EXPECT_EQ(VLIBCStrDecodeColon(c.in, out, sizeof out), static_cast<int>(strlen(c.out))) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char text[] = "a;,b";
    // The decoded "a:b" and its NUL would fit in exactly 4 bytes, yet the call is refused: room
    // for the result alone is not enough. The encoded text with its NUL takes 5.
    char small[4];
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCStrDecodeColon(text, small, sizeof small), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    // Decoding onto the input itself is refused, unlike trimming or lowercasing, which can work in
    // place.
    EXPECT_EQ(VLIBCStrDecodeColon(text, text, sizeof text), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(StrCat, GrowingBuffer)
{
    // A null buffer with size 0 is a valid start. Growth adds at least 1024 bytes: 2000 characters
    // need 2001, which is taken as is, while the 4 more of "tail" raise the size by a full 1024.
    char *buf = nullptr;
    size_t cb = 0;
    std::string big(2000, 'x');
    EXPECT_EQ(VLIBCStrCat(&buf, &cb, big.c_str()), 0);
    EXPECT_EQ(cb, 2001u);
    EXPECT_EQ(std::string(buf), big);
    EXPECT_EQ(VLIBCStrCat(&buf, &cb, "tail"), 0);
    EXPECT_EQ(cb, 2001u + 1024u);
    EXPECT_EQ(std::string(buf), big + "tail");
    // Appending an empty or null text succeeds and leaves the size alone.
    EXPECT_EQ(VLIBCStrCat(&buf, &cb, ""), 0);
    EXPECT_EQ(VLIBCStrCat(&buf, &cb, nullptr), 0);
    EXPECT_EQ(cb, 3025u);
    free(buf);

    buf = nullptr;
    cb = 0;
    EXPECT_EQ(VLIBCStrCat(&buf, &cb, "ab"), 0);
    EXPECT_EQ(cb, 1024u);
    // 2 + 600 * 2 = 1202 characters and a NUL outgrow 1024 bytes once, which gives 2048.
    for (int i = 0; i < 600; i++) ASSERT_EQ(VLIBCStrCat(&buf, &cb, "cd"), 0);
    EXPECT_EQ(strlen(buf), 1202u);
    EXPECT_EQ(cb, 2048u);
    free(buf);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCStrCat(nullptr, &cb, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(StrFormat, GrowingHeapBuffers)
{
    // 300 characters: one retry with a fresh copy of the arguments.
    std::string part(290, 'p');
    char *s = VLIBCStrGet("%s-%d-%s", part.c_str(), 12345, "end");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), part + "-12345-end");
    VLIBCStrFree(s);

    // A null buffer may come with size 0. The size ends up as the exact need, 290 + 2 characters
    // plus the NUL, and len leaves the NUL out.
    size_t cb = 0, len = 0;
    s = VLIBCStrSet(nullptr, &cb, &len, "%s|%d", part.c_str(), 7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(len, 292u);
    EXPECT_EQ(cb, 293u);
    EXPECT_EQ(std::string(s), part + "|7");
    // Again into the grown buffer: it fits now.
    s = VLIBCStrSet(s, &cb, &len, "%s", "short");
    EXPECT_STREQ(s, "short");
    EXPECT_EQ(cb, 293u);
    EXPECT_EQ(len, 5u);
    VLIBCStrFree(s);

    // A caller's small buffer grows to fit; long results of many arguments.
    char *small = static_cast<char *>(malloc(4));
    cb = 4;
    std::string want;
    for (int i = 0; i < 8; i++) want += std::to_string(i * 1000) + ":" + part;
    s = VLIBCStrSet(small, &cb, nullptr, "%d:%s%d:%s%d:%s%d:%s%d:%s%d:%s%d:%s%d:%s", 0, part.c_str(), 1000,
                    part.c_str(), 2000, part.c_str(), 3000, part.c_str(), 4000, part.c_str(), 5000, part.c_str(), 6000,
                    part.c_str(), 7000, part.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), want);
    EXPECT_EQ(cb, want.size() + 1);
    VLIBCStrFree(s);

    // One step at a time: 1 means grown, call again.
    char *buf = static_cast<char *>(malloc(8));
    cb = 8;
    // Ten characters and the NUL need 11 bytes, so the 8-byte buffer is grown first and the text
    // is there after the second call.
    EXPECT_EQ(VSetOnce(&buf, &cb, &len, "%s", "0123456789"), 1);
    EXPECT_EQ(cb, 11u);
    EXPECT_EQ(VSetOnce(&buf, &cb, &len, "%s", "0123456789"), 0);
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_EQ(len, 10u);
    free(buf);

    // An empty result is still an allocated string, distinct from the NULL of a failure.
    s = VLIBCStrGet("%s", "");
    EXPECT_STREQ(s, "");
    VLIBCStrFree(s);
    VLIBCStrFree(nullptr);
}

TEST(StrFormat, ArgumentChecksAreLogged)
{
    // The capture must exist before the failing calls, since their log lines are looked up
    // together at the end.
    SyslogCapture log;
    char *buf = static_cast<char *>(malloc(8));
    char *none = nullptr;
    size_t cb = 8, zero = 0;
    struct Case {
        char **pbuf;
        size_t *pcb;
        const char *format;
        // The log carries the failed condition as text, so the spelling, including `((void *)0)`
        // against `NULL`, has to match exactly. Each case breaks one argument and leaves the
        // others valid, which ties a line to its check.
        const char *line;
    } cases[] = {
        {nullptr, &cb, "%s", "Invaild Argument (((void *)0) != pszNew)=[0]"},
        {&none, &cb, "%s", "Invaild Argument (((void *)0) != *pszNew)=[0]"},
        {&buf, nullptr, "%s", "Invaild Argument (((void *)0) != pcbAlloc)=[0]"},
        {&buf, &zero, "%s", "Invaild Argument (0 != *pcbAlloc)=[0]"},
        {&buf, &cb, nullptr, "Invaild Argument (NULL != format)=[0]"},
    };
    for (const auto &c : cases) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VSetOnce(c.pbuf, c.pcb, nullptr, c.format, "x"), -1) << c.line;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << c.line;
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCStrGet(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // A buffer refused for its size stays with the caller.
    EXPECT_EQ(VLIBCStrSet(buf, &zero, nullptr, "%s", "x"), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    free(buf);
    for (const auto &c : cases) EXPECT_TRUE(log.Contains(c.line)) << c.line << "\n" << log.Joined();
    EXPECT_TRUE(log.Contains("str_vset.cpp:"));
    // This line belongs to the VLIBCStrGet(nullptr) call; the same check in VLIBCStrVSet spells
    // the constant as NULL.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != format)=[0]"));
}

TEST(CheckAndRealloc, Cases)
{
    void *p = nullptr;
    size_t cb = 0;
    EXPECT_EQ(VLIBCCheckAndRealloc(&p, &cb, 16), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cb, 16u);
    // A first allocation comes back filled with zeros.
    for (int i = 0; i < 16; i++) EXPECT_EQ(static_cast<char *>(p)[i], 0);
    // The five bytes include the NUL, so the later string comparison shows that the content
    // survived the growth.
    memcpy(p, "keep", 5);
    // Enough already: nothing changes.
    EXPECT_EQ(VLIBCCheckAndRealloc(&p, &cb, 8), 0);
    EXPECT_EQ(cb, 16u);
    EXPECT_EQ(VLIBCCheckAndRealloc(&p, &cb, 4096), 0);
    EXPECT_EQ(cb, 4096u);
    EXPECT_STREQ(static_cast<char *>(p), "keep");

    struct Bad {
        void **pp;
        size_t *pcb;
        size_t need;
    };
    size_t zero = 0;
    // In turn: a need of 0, no size pointer, a live block whose recorded size is 0, and no pointer
    // to the block. A refused call must leave p in place, as the tests below go on using it.
    for (Bad b : {Bad{&p, &cb, 0}, Bad{&p, nullptr, 8}, Bad{&p, &zero, 8}, Bad{nullptr, &cb, 8}}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCCheckAndRealloc(b.pp, b.pcb, b.need), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_NE(p, nullptr);

    // Out of memory: the old block is freed and the pointer is NULL. (Past
    // PTRDIFF_MAX no allocator gives a block; half the address space is one
    // a 32-bit process may well get.)
    const size_t kTooMuch = static_cast<size_t>(PTRDIFF_MAX) + 1;
    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCCheckAndRealloc(&p, &cb, kTooMuch), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0200);
    EXPECT_TRUE(log.Contains("NULL != *ppData, cbNeed=[")) << log.Joined();
    VLIBCErrorStateSetCode(0);
    // p is NULL after the failure, so with the size set back to 0 this call takes the
    // first-allocation path, which logs a different message.
    cb = 0;
    EXPECT_EQ(VLIBCCheckAndRealloc(&p, &cb, kTooMuch), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0200);
    EXPECT_TRUE(log.Contains("NULL == *ppData, NULL == malloc(")) << log.Joined();

    // VLIBCReallocf: 0 frees, NULL allocates, failure frees the old block.
    void *q = VLIBCReallocf(nullptr, 10);
    ASSERT_NE(q, nullptr);
    // The block may move, so the result has to replace q.
    q = VLIBCReallocf(q, 100);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(VLIBCReallocf(q, 0), nullptr);
    q = VLIBCReallocf(nullptr, 10);
    EXPECT_EQ(VLIBCReallocf(q, kTooMuch), nullptr);
}

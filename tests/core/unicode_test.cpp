#include <stdlib.h>
#include <string.h>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_unicode.h"
#include "vlibc_error.h"
#include "vlibc_unicode.h"

using namespace vemo::test;

TEST(UnicodeUpper, Cases)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"share01", "SHARE01"},
        {"a-z_A.Z`{~09@[\x01\x7f", "A-Z_A.Z`{~09@[\x01\x7f"},      // ASCII: only a to z change
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},                // été
        {"\xce\xb1\xce\xb2\xce\xb3", "\xce\x91\xce\x92\xce\x93"},  // αβγ
        {"stra\xc3\x9f"
         "e",
         "STRASSE"},                // ß becomes two letters
        {"\xc5\x89", "\xca\xbcN"},  // ŉ: 2 bytes become 3
        // ΐ becomes three code points: more UTF-16 units than the first
        // guess of the upper-casing buffer.
        {"\xce\x90\xce\x90\xce\x90", "\xce\x99\xcc\x88\xcc\x81\xce\x99\xcc\x88\xcc\x81\xce\x99\xcc\x88\xcc\x81"},
        {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80X"},  // outside the BMP
        {"", ""},
    };
    for (const auto &c : cases) {
        char out[64];
        memset(out, 'X', sizeof out);
        int n = static_cast<int>(strlen(c.out));
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.in, out, sizeof out), n) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        // Size 0 asks only for the length.
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.in, nullptr, 0), n) << c.in;
    }
}

TEST(UnicodeUpper, OutputThatDoesNotFit)
{
    // The result is longer in bytes than the text: a buffer of the text's
    // size + 1 is left empty and the longer length is returned.
    const char *text = "\xc5\x89";
    char out[8];
    strcpy(out, "junk");
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(text, out, 3), 3);
    EXPECT_STREQ(out, "");
    strcpy(out, "junk");
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(text, out, 4), 3);
    EXPECT_STREQ(out, "\xca\xbcN");
    // Exactly the length without room for the NUL does not fit either.
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("abc", out, 3), 3);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("", out, 1), 0);
    EXPECT_STREQ(out, "");
}

TEST(UnicodeUpper, Errors)
{
    char out[8];
    struct Case {
        const char *text;
        char *out;
        int size;
        int code;
    } cases[] = {
        {"abc", out, -1, 0x0D00},  {nullptr, out, 8, 0x0D00}, {"abc", nullptr, 8, 0x0D00},
        {"a\xff", out, 8, 0x8000}, {"\xc3", out, 8, 0x8000},  {"\xed\xa0\x80", out, 8, 0x8000},  // an encoded surrogate
    };
    for (const auto &c : cases) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.text, c.out, c.size), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
    }
}

TEST(UnicodeCountChar, Cases)
{
    struct Case {
        const char *text;
        int count;
    } cases[] = {
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 3}, {"abc", 3}, {"", 0}, {"\xf0\x9f\x98\x80", 1}, {"\xe4\xb8\xad\xe6\x96\x87", 2},
    };
    for (const auto &c : cases) EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(c.text), c.count) << c.text;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar("\xff"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x8000);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(UnicodeCaseCmp, Cases)
{
    struct Case {
        const char *a;
        const char *b;
        int result;
    } cases[] = {
        {"Public", "pUBLIC", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"\xc3\xa4", "\xc3\x84", 0},  // ä, Ä
        {"\xc3\xa9"
         "clair",
         "zebra", -1},  // by the collator, not by bytes
        {"stra\xc3\x9f"
         "e",
         "STRASSE", 0},
        {"", "", 0},
        {"", "a", -1},
        {"photo", "photo2", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.result) << c.a << " " << c.b;

    // Long texts, and short ones whose upper case is much longer (U+0390
    // upper-cases to three units), order the same way.
    std::string iota, iotaUpper;
    for (int i = 0; i < 127; i++) {
        iota += "\xce\x90";
        iotaUpper += "\xce\x99\xcc\x88\xcc\x81";
    }
    const std::string lower(300, 'a'), upper(300, 'A');
    struct Long {
        std::string a, b;
        int result;
    } longCases[] = {
        {lower, upper, 0},
        {lower + "b", upper + "C", -1},
        {upper + "C", lower + "b", 1},
        {std::string(255, 'x'), std::string(255, 'X'), 0},
        {std::string(255, 'x'), std::string(256, 'X'), -1},
        {iota, iotaUpper, 0},
        {iota + "a", iotaUpper + "B", -1},
        {iota, "\xce\x90", 1},
    };
    for (const auto &c : longCases)
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a.c_str(), c.b.c_str()), c.result) << c.a << " " << c.b;

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("ok", "bad\xff"), -2);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x8000);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(nullptr, "a"), -2);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// The caseless order of texts with every Latin-1 letter and sign, alone,
// between ASCII letters and beside a letter beyond Latin-1, is the root
// collator's order of their texts upper-cased by ICU, pair by pair.
TEST(UnicodeCaseCmp, LatinOneAgainstIcu)
{
    std::vector<std::string> texts = {"", "a", "Z", "ss", "SS", "\xce\xbc", "\xce\x9c", "\xc5\xb8"};
    for (unsigned cp = 0x20; cp <= 0xff; cp++) {
        if (cp >= 0x7f && cp < 0xa0) continue;
        std::string ch;
        if (cp < 0x80) ch = std::string(1, static_cast<char>(cp));
        else ch = {static_cast<char>(0xc0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3f))};
        texts.push_back(ch);
        texts.push_back("k" + ch + "b");
        texts.push_back(ch + "\xe2\x82\xac");
    }
    UErrorCode err = U_ZERO_ERROR;
    UCollator *root = ucol_open("", &err);
    ASSERT_TRUE(U_SUCCESS(err));
    std::vector<std::u16string> upper;
    for (const auto &t : texts) {
        UChar wide[64], up[128];
        int32_t n = 0;
        err = U_ZERO_ERROR;
        u_strFromUTF8(wide, 64, &n, t.data(), static_cast<int32_t>(t.size()), &err);
        const int32_t m = u_strToUpper(up, 128, wide, n, "", &err);
        ASSERT_TRUE(U_SUCCESS(err)) << t;
        upper.emplace_back(reinterpret_cast<const char16_t *>(up), static_cast<size_t>(m));
    }
    int wrong = 0;
    for (size_t i = 0; i < texts.size(); i++) {
        for (size_t j = 0; j < texts.size(); j++) {
            const auto &a = upper[i], &b = upper[j];
            const int want =
                ucol_strcoll(root, reinterpret_cast<const UChar *>(a.data()), static_cast<int32_t>(a.size()),
                             reinterpret_cast<const UChar *>(b.data()), static_cast<int32_t>(b.size()));
            if (VLIBCUnicodeUTF8StrCaseCmp(texts[i].c_str(), texts[j].c_str()) != want && ++wrong < 10)
                ADD_FAILURE() << texts[i] << " against " << texts[j];
        }
    }
    EXPECT_EQ(wrong, 0);
    ucol_close(root);

    // Cut or broken sequences are refused wherever they stand.
    for (const char *bad : {"\xc3", "caf\xc3", "\xc3(", "\xc2\xc3\xa9", "\xc3\xa9\xff"}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(bad, "a"), -2) << bad;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x8000) << bad;
    }
    // At the length where texts leave the stack: the same order either side.
    for (size_t n : {250u, 252u, 253u, 254u, 255u, 256u}) {
        const std::string lower = std::string(n, 'a') + "\xc3\xa9", capital = std::string(n, 'A') + "\xc3\x89";
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(lower.c_str(), capital.c_str()), 0) << n;
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp((lower + "\xc3\x9f").c_str(), (capital + "ST").c_str()), -1) << n;
    }
}

// The caseless lists compare ASCII and Latin-1 texts from their bytes
// where they can: every answer must be the collator's order of the folds.
// The texts hold each character of U+0001 to U+00FF alone, between and
// beside letters, the sharp s against SS, expansions (the ligature AE, the
// fractions), the middle dot that a contraction with L takes, ignored
// characters (controls, the soft hyphen), and random mixtures.
TEST(UnicodeCaseCmp, LatinTableAgainstTheFold)
{
    UCollator *coll = VLIBCUnicodeOpenCollator();
    ASSERT_NE(coll, nullptr);
    const vemo::LatinCaseTable *table = vemo::LatinCaseTableOf(coll);
    ASSERT_NE(table, nullptr);  // the root collator allows one
    auto utf8 = [](unsigned cp) {
        if (cp < 0x80) return std::string(1, static_cast<char>(cp));
        return std::string{static_cast<char>(0xc0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3f))};
    };
    std::vector<std::string> texts = {"",
                                      "a",
                                      "A",
                                      "ss",
                                      "SS",
                                      "\xc3\x9f",
                                      "L\xc2\xb7",
                                      "l\xc2\xb7x",
                                      "LX",
                                      "AE",
                                      "AF",
                                      "\xc3\x86",
                                      "\xc3\xa6"
                                      "f",
                                      "1/4",
                                      "\xce\xbc",
                                      "A\x01"
                                      "B",
                                      "A-B",
                                      "AB",
                                      "A\xc2\xad"
                                      "B"};
    for (unsigned cp = 1; cp < 256; cp++) {
        const std::string ch = utf8(cp);
        texts.push_back(ch);
        texts.push_back("k" + ch + "b");
        texts.push_back("A" + ch);
    }
    unsigned x = 7;
    for (int i = 0; i < 300; i++) {
        std::string t;
        x = x * 1103515245 + 12345;
        for (unsigned k = 0, n = (x >> 16) % 7; k < n; k++) {
            x = x * 1103515245 + 12345;
            const unsigned cp = (x >> 16) % 256;
            t += utf8(cp ? cp : 'A');
        }
        texts.push_back(t);
    }
    std::vector<std::unique_ptr<vemo::CaseFold>> folds;
    for (const auto &t : texts) {
        folds.push_back(std::make_unique<vemo::CaseFold>());
        ASSERT_TRUE(folds.back()->Fold(t.c_str())) << t;
    }
    size_t told = 0, wrong = 0;
    for (size_t j = 0; j < texts.size(); j++) {
        const int kind = table->Kind(texts[j].c_str());
        for (size_t i = 0; i < texts.size(); i++) {
            const int r = table->Compare(texts[i].c_str(), texts[j].c_str(), kind);
            if (r == 2) continue;
            told++;
            if (r != vemo::CaseFoldCompare(coll, *folds[i], *folds[j]) && ++wrong < 10)
                ADD_FAILURE() << "[" << texts[i] << "] against [" << texts[j] << "]: " << r;
        }
    }
    EXPECT_EQ(wrong, 0u);
    // Most pairs are told from the bytes; texts beyond Latin-1 never are.
    EXPECT_GT(told, texts.size() * texts.size() * 9 / 10);
    EXPECT_EQ(table->Kind("caf\xc3\xa9"), vemo::LatinCaseTable::kLatin);
    EXPECT_EQ(table->Kind("A\x01"), vemo::LatinCaseTable::kAscii);
    for (const char *beyond : {"\xce\xbc", "L\xc2\xb7", "\xc3", "\xe2\x82\xac"})
        EXPECT_EQ(table->Kind(beyond), vemo::LatinCaseTable::kUnusable) << beyond;
    EXPECT_EQ(table->Compare("a", "\xe2\x82\xac", table->Kind("\xe2\x82\xac")), 2);
    EXPECT_EQ(table->Compare("\xc3\xa4", "\xc3\x84", table->Kind("\xc3\x84")), 2);  // equal weights
}

// Texts of many scripts: what the wide table tells from their bytes is what
// the collator says of their folds, with characters that are parts of
// contractions and prefix rules, combining marks, case mappings that grow
// and characters beyond the plane among them.
TEST(UnicodeCaseCmp, WideTableAgainstTheFold)
{
    UCollator *coll = VLIBCUnicodeOpenCollator();
    ASSERT_NE(coll, nullptr);
    const vemo::WideCaseTable *table = vemo::WideCaseTableOf(coll);
    ASSERT_NE(table, nullptr);  // the root collator allows one
    const std::vector<std::string> chars = {
        "a", "B", "z", "0", "9", "_", "-", " ", ".", "\xc3\xa4", "\xc3\x84", "\xc3\x9f", "\xc3\xa9", "L", "\xc2\xb7",
        // Greek: small and capital, accented, final sigma, a letter whose
        // upper case is three characters, the ypogegrammeni.
        "\xce\xb1", "\xce\x91", "\xce\xac", "\xcf\x83", "\xcf\x82", "\xce\xa3", "\xce\x90", "\xcd\x85", "\xce\xa9",
        // Cyrillic: the short i, the i with a combining breve after it (a
        // contraction), yo and ye.
        "\xd0\xb9", "\xd0\x99", "\xd0\xb8", "\xd0\x98", "\xcc\x86", "\xd1\x91", "\xd0\x81", "\xd0\xb5", "\xd1\x8f",
        // CJK, kana with the prolonged sound mark and an iteration mark
        // (prefix rules), Hangul syllables and jamo.
        "\xe6\x97\xa5", "\xe6\x9c\xac", "\xe4\xb8\x80", "\xe9\xbe\xa0", "\xe3\x82\xa2", "\xe3\x81\x82", "\xe3\x83\xbc",
        "\xe3\x82\x9d", "\xea\xb0\x80", "\xed\x9e\xa3", "\xe1\x84\x80", "\xe1\x85\xa1",
        // Thai with a vowel written before its consonant, Arabic, Hebrew,
        // Devanagari with a sign, a combining acute, a ligature, a full-width
        // letter, a soft hyphen and a character beyond the plane.
        "\xe0\xb9\x80", "\xe0\xb8\x81", "\xd8\xa8", "\xd7\x90", "\xe0\xa4\x95", "\xe0\xa4\xbf", "\xcc\x81",
        "\xef\xac\x80", "\xef\xbc\xa1", "\xc2\xad", "\xf0\x9f\x93\x81"};
    std::vector<std::string> texts = {
        "", "photo", "PHOTO", "\xcf\x86\xcf\x89\xcf\x84\xcf\x8c", "\xce\xa6\xce\xa9\xce\xa4\xce\x8c",
        "\xd0\xbc\xd1\x83\xd0\xb7", "\xd0\x9c\xd0\xa3\xd0\x97", "\xe5\x86\x99\xe7\x9c\x9f",
        // A contraction weighs otherwise than its
        // characters alone: i with a breve is the
        // short i, after plain i; the prolonged sound
        // mark weighs as the vowel before it.
        "\xd0\xb8\xcc\x86", "\xd0\x98\xcc\x86\xd0\xb0", "\xd0\xb8\xd0\xb0", "\xd0\xb8\xd1\x8f", "\xd0\xb9\xd0\xb0",
        "\xe3\x82\xab\xe3\x83\xbc", "\xe3\x82\xab\xe3\x82\xa2", "\xe3\x82\xab\xe3\x82\xa4"};
    for (const auto &c : chars) {
        texts.push_back(c);
        texts.push_back("k" + c + "b");
        texts.push_back(c + c);
    }
    unsigned x = 11;
    for (int i = 0; i < 400; i++) {
        std::string t;
        x = x * 1103515245 + 12345;
        for (unsigned k = 0, n = (x >> 16) % 8; k < n; k++) {
            x = x * 1103515245 + 12345;
            t += chars[(x >> 16) % chars.size()];
        }
        texts.push_back(t);
    }
    std::vector<std::unique_ptr<vemo::CaseFold>> folds;
    for (const auto &t : texts) {
        folds.push_back(std::make_unique<vemo::CaseFold>());
        ASSERT_TRUE(folds.back()->Fold(t.c_str())) << t;
    }
    size_t told = 0, wrong = 0, pairs = 0;
    for (size_t j = 0; j < texts.size(); j++) {
        if (!table->Usable(texts[j].c_str())) continue;
        for (size_t i = 0; i < texts.size(); i++) {
            pairs++;
            const int r = table->Compare(texts[i].c_str(), texts[j].c_str());
            if (r == 2) continue;
            told++;
            if (r != vemo::CaseFoldCompare(coll, *folds[i], *folds[j]) && ++wrong < 10)
                ADD_FAILURE() << "[" << texts[i] << "] against [" << texts[j] << "]: " << r;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(told, pairs / 2);
    for (const char *usable : {"\xce\xb1\xce\xb2", "\xd0\x99", "\xe6\x97\xa5\xe6\x9c\xac", "abc", ""})
        EXPECT_TRUE(table->Usable(usable)) << usable;
    // A character beyond the plane, one that continues a contraction, text
    // that is not UTF-8.
    for (const char *beyond : {"\xf0\x9f\x93\x81", "\xd0\xb8\xcc\x86", "\xce\xb1\xff", "\xe6\x97"})
        EXPECT_FALSE(table->Usable(beyond)) << beyond;
    EXPECT_EQ(table->Compare("\xce\xb1", "\xce\x91"), 2);  // equal weights
    EXPECT_EQ(table->Compare("\xce\xb1", "\xce\xb1"), 2);
}

TEST(UnicodeUTF16Upper, GrowsTheCallersBuffer)
{
    const UChar text[] = {'a', 0x00DF, 'b', 0};  // aßb
    UChar *out = static_cast<UChar *>(malloc(sizeof(UChar)));
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(text, &out, 1), 4);
    ASSERT_NE(out, nullptr);
    const UChar want[] = {'A', 'S', 'S', 'B', 0};
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);
    // A result that fills the buffer exactly is still terminated.
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(text, &out, 4), 4);
    EXPECT_EQ(out[4], 0);
    free(out);

    UChar one = 0;
    UChar *pone = &one;
    UChar *null = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(text, &pone, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(text, &null, 4), -1);
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(nullptr, &pone, 1), -1);
}

TEST(UnicodeCollator, LocaleAndOneCollator)
{
    const char *locale = "unset";
    EXPECT_EQ(VLIBCUnicodeGetLocale(nullptr, &locale), 1);
    EXPECT_STREQ(locale, "");
    int recheck = 1;
    EXPECT_EQ(VLIBCUnicodeGetLocale(&recheck, nullptr), 1);
    UCollator *c = VLIBCUnicodeOpenCollator();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(VLIBCUnicodeOpenCollator(), c);
}

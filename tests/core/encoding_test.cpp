// Base64 and the text scrambler.
#include <string.h>

#include <random>
#include <set>

#include <optional>

#include "testkit.h"
#include "vlibc_encoding.h"
#include "vlibc_error.h"

using namespace vemo::test;

// The scramblers' keys are settings of the box.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Encodes into a buffer filled with 'X', so any byte the encoder leaves alone shows up. Returns
// the text up to its NUL, or all cbOut bytes if there is none.
std::string Encode(const std::string &in, size_t cbOut, int stopAtNul = 0)
{
    // The extra byte keeps out.data() a real pointer when cbOut is 0, so that case tests a zero
    // size and not a null output.
    std::vector<char> out(cbOut + 1, 'X');
    EXPECT_EQ(VEMOEncodingBase64Encode(in.data(), in.size(), out.data(), cbOut, 0, stopAtNul), 1);
    // From the end of the text to cbOut everything must be zero, not just the one terminator.
    for (size_t i = strnlen(out.data(), cbOut); i < cbOut; i++) EXPECT_EQ(out[i], '\0') << i;
    return std::string(out.data(), strnlen(out.data(), cbOut));
}

// Runs the scrambler once over a whole buffer. Scrambling never changes the length, so an output
// of in.size() bytes is enough and cb must come back unchanged.
std::string Scramble(const std::string &in)
{
    std::string out(in.size(), 'X');
    size_t cb = out.size();
    EXPECT_EQ(VEMOBufCrypt(in.data(), in.size(), out.data(), &cb), 0);
    EXPECT_EQ(cb, in.size());
    return out;
}

}  // namespace

// Inputs of one to six bytes cover every tail length: one byte left over gives "==", two give "=",
// none gives no padding. The last two rows reach '/' and '+', and one has a NUL inside, which is
// why its length is given.
TEST(Base64, EncodesTheStandardForm)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
        {"\xfb\xef\xbe", "++++"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Encode(c.in, 64), c.out);
    }
}

TEST(Base64, EncodeStopsAtNulAndAtTheEndOfTheOutput)
{
    // The length 5 is given because a plain literal would end at its NUL. With the flag only "ab"
    // is encoded; without it all five bytes are.
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(Encode(withNul, 64, 1), "YWI=");
    EXPECT_EQ(Encode(withNul, 64, 0), "YWIAY2Q=");
    // A group that does not fit with its NUL is left out; the rest is zeroed.
    EXPECT_EQ(Encode("foobar", 9), "Zm9vYmFy");
    EXPECT_EQ(Encode("foobar", 8), "Zm9v");
    EXPECT_EQ(Encode("foobar", 4), "");
    EXPECT_EQ(Encode("foobar", 0), "");

    char out[8];
    EXPECT_EQ(VEMOEncodingBase64Encode(nullptr, 1, out, sizeof out, 0, 0), 0);
    EXPECT_EQ(VEMOEncodingBase64Encode("a", 1, nullptr, sizeof out, 0, 0), 0);
}

TEST(Base64, StaticBufferRefusesWhatDoesNotFit)
{
    // 2301 bytes are 767 groups of three, so 767 * 4 = 3068 characters. One byte more starts
    // another group and needs 3072 and the NUL, which the static buffer must refuse.
    std::string fits(2301, 'a'), tooLong(2302, 'a');
    const char *enc = VEMOEncodingBase64EncodeStatic(fits.data(), fits.size(), 0);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(strlen(enc), 3068u);
    // Cleared first, so that the code read below can only come from this call.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEncodingBase64EncodeStatic(tooLong.data(), tooLong.size(), 0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    // Stopping at the NUL, only what comes before it must fit.
    tooLong[3] = '\0';
    enc = VEMOEncodingBase64EncodeStatic(tooLong.data(), tooLong.size(), 1);
    ASSERT_NE(enc, nullptr);
    EXPECT_STREQ(enc, "YWFh");
    // This variant takes no flag and stops at the NUL by itself: of the seven bytes only "foo" is
    // encoded.
    EXPECT_STREQ(VEMOEncodingBase64EncodeStr("foo\0bar", 7), "Zm9v");
    EXPECT_EQ(VEMOEncodingBase64EncodeStatic(nullptr, 3, 0), nullptr);
}

// cb goes in as the room in the output and comes back as the number of bytes decoded, on failure
// too. So a failing row still names the bytes decoded before the error: "Zm9vY" gives "foo", since
// the lone 'Y' holds only six bits.
TEST(Base64, Decodes)
{
    struct Case {
        const char *in;
        size_t cap;
        int ok;
        std::string out;
    } cases[] = {
        {"", 16, 1, ""},
        {"Zg==", 16, 1, "f"},
        {"Zg=", 16, 0, "f"},  // the last '=' dropped: an incomplete group
        {"Zm8=", 16, 1, "fo"},
        {"Zm9vYmFy", 16, 1, "foobar"},
        {"Zm9vYg==", 16, 1, "foob"},
        {"//4AAQ==", 16, 1, std::string("\xff\xfe\x00\x01", 4)},
        {"Zm9v!mFy", 16, 0, "foo"},  // stops at the invalid character
        {"Zm9vY", 16, 0, "foo"},
        {"Zg==Zm9v", 16, 0, "f"},  // padding only at the end
        {"Zm=v", 16, 0, "f"},
        {"Zm9vYmFy", 4, 0, "foob"},  // output full
        {"Zg==", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " into " + std::to_string(c.cap));
        std::string out(c.cap, 'X');
        size_t cb = c.cap;
        EXPECT_EQ(VEMOEncodingBase64Decode(c.in, strlen(c.in), out.data(), &cb), c.ok);
        EXPECT_EQ(out.substr(0, cb), c.out);
    }
    size_t cb = 4;
    char out[4];
    EXPECT_EQ(VEMOEncodingBase64Decode(nullptr, 4, out, &cb), 0);
    EXPECT_EQ(VEMOEncodingBase64Decode("Zg==", 4, out, nullptr), 0);
}

TEST(Scrambler, IsItsOwnInverseAndNeverMakesNul)
{
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string in(70000, '\0');
    for (char &c : in) c = static_cast<char>(rng());
    in[100] = in[300] = '\0';
    const std::string once = Scramble(in);
    EXPECT_NE(once, in);
    EXPECT_EQ(Scramble(once), in);
    EXPECT_EQ(Scramble(in), once);  // no state between calls
    // A NUL stays a NUL and no other byte becomes one. VEMOStrCrypt and the TextCrypt calls rely
    // on this: a scrambled text keeps its strlen.
    for (size_t i = 0; i < in.size(); i++) ASSERT_EQ(once[i] == '\0', in[i] == '\0') << "at " << i;

    // Every byte value at every position of a 256-byte window round trips.
    for (int b = 0; b < 256; b++) {
        // 600 bytes are two full windows of 256 and 88 bytes of a third.
        std::string same(600, static_cast<char>(b));
        EXPECT_EQ(Scramble(Scramble(same)), same) << b;
    }
    // Equal bytes at different positions give different output bytes.
    const std::string a = Scramble(std::string(512, 'a'));
    EXPECT_GT(std::set<char>(a.begin(), a.end()).size(), 100u);
    EXPECT_NE(a.substr(0, 256), a.substr(256, 256));  // the second counter matters

    // In place.
    std::string buf = in.substr(0, 1000);
    size_t cb = buf.size();
    ASSERT_EQ(VEMOBufEncrypt(buf.data(), buf.size(), buf.data(), &cb), 0);
    // The output depends on the position counted from the start of the call, so scrambling the
    // first 1000 bytes gives the first 1000 bytes of the longer result.
    EXPECT_EQ(buf, once.substr(0, 1000));
    ASSERT_EQ(VEMOBufDecrypt(buf.data(), buf.size(), buf.data(), &cb), 0);
    EXPECT_EQ(buf, in.substr(0, 1000));
}

// The key is a setting of the box: without it nothing is scrambled, and
// the shipped value gives the same bytes every time.
TEST(Scrambler, KeyIsASettingOfTheBox)
{
    const std::string conf = "/etc.defaults/vemo_scrambler.conf";
    // Kept to be put back at the end, as later tests scramble with the same settings file.
    const std::string good = ReadFile(conf).value();
    const struct {
        const char *what;
        std::optional<std::string> file;
        int code;
    } cases[] = {
        {"no settings file", std::nullopt, 0x0900},
        {"no text key", "bdb_value_key=\"215d782b483f5a7a423b3478\"\n", 0x2000},
        {"not hexadecimal", "text_key=\"64225a3f383b2c442642643z\"\n", 0x4000},
        {"too short", "text_key=\"64225a3f\"\n", 0x4000},
        {"too long", "text_key=\"64225a3f383b2c442642643400\"\n", 0x4000},
    };
    char out[16];
    // The file changes while the process runs, and each change must show in the next call. The
    // checks are EXPECT and not ASSERT, so a failing row does not return before the good file is
    // written back.
    for (const auto &c : cases) {
        if (c.file) WriteFile(conf, *c.file);
        else unlink(conf.c_str());
        // Set anew for each row because the call may write to it.
        size_t cb = sizeof out;
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOBufEncrypt("secret", 6, out, &cb), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.what;
        EXPECT_EQ(VLIBCryptSzEncrypt("secret", out, sizeof out), nullptr) << c.what;
    }
    WriteFile(conf, good);
    size_t cb = sizeof out;
    ASSERT_EQ(VEMOBufEncrypt("secret", 6, out, &cb), 0);
    // The shipped key's scrambled form of "secret" stays what it is, so
    // texts stored by earlier runs keep reading back.
    EXPECT_EQ(std::string(out, 6), "\xe4\x05\xfc\x99\xf4\x15");
    EXPECT_EQ(Scramble(std::string(out, 6)), "secret");
}

TEST(Scrambler, WrongParametersAndSmallOutput)
{
    SyslogCapture log;
    char out[8];
    size_t cb = sizeof out;
    EXPECT_EQ(VEMOBufCrypt(nullptr, 1, out, &cb), -1);
    EXPECT_EQ(VEMOBufCrypt("a", 1, nullptr, &cb), -1);
    EXPECT_TRUE(log.Contains("buf_crypt.cpp VEMOBufCrypt(")) << log.Joined();
    EXPECT_TRUE(log.Contains("): wrong parameters")) << log.Joined();
    // Room for three bytes against four of input: the call fails whole and does not cut the output
    // short.
    cb = 3;
    EXPECT_EQ(VEMOBufCrypt("abcd", 4, out, &cb), -1);
    EXPECT_TRUE(log.Contains("): iLen is not enough!!")) << log.Joined();

    // A text needs room for its NUL too.
    memset(out, 'X', sizeof out);
    cb = 4;
    EXPECT_EQ(VEMOStrCrypt("abcd", out, &cb), -1);
    EXPECT_TRUE(log.Contains(" VEMOStrCrypt(")) << log.Joined();
    // Four characters and the NUL need 5. On return cb counts the characters only, so it is 4.
    cb = 5;
    ASSERT_EQ(VEMOStrCrypt("abcd", out, &cb), 0);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(strlen(out), 4u);
    EXPECT_EQ(std::string(out, 4), Scramble("abcd"));
}

TEST(TextCrypt, RoundTripsAnyText)
{
    std::string allBytes;
    // Starts at 1, because the text is passed as a C string and a 0 would end it.
    for (int b = 1; b < 256; b++) allBytes += static_cast<char>(b);
    const std::string texts[] = {
        "", "a", "ab", "abc", "password", "p\xc3\xa4sswo\xcc\x88rd", std::string(1000, 'z'), allBytes};
    for (const std::string &t : texts) {
        SCOPED_TRACE(t.size());
        // Four characters for each started group of three, and the NUL: 0 bytes need 1, 1 byte
        // needs 5, 4 bytes need 9.
        const size_t need = (t.size() + 2) / 3 * 4 + 1;
        std::vector<char> enc(need, 'X');
        ASSERT_EQ(VLIBCryptSzEncrypt(t.c_str(), enc.data(), need), enc.data());
        EXPECT_EQ(strlen(enc.data()), need - 1);
        EXPECT_EQ(strspn(enc.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), need - 1);
        // What is stored is the scrambled text: NUL-free, the text's length.
        std::string raw(t.size() + 3, '\0');
        size_t cb = raw.size();
        ASSERT_EQ(VEMOEncodingBase64Decode(enc.data(), need - 1, raw.data(), &cb), 1);
        ASSERT_EQ(cb, t.size());
        EXPECT_EQ(memchr(raw.data(), 0, cb), nullptr);
        // An empty text scrambles to itself, so only the others must differ.
        if (!t.empty()) {
            EXPECT_NE(raw.substr(0, cb), t);
        }

        std::vector<char> plain(t.size() + 1, 'X');
        ASSERT_EQ(VLIBCryptSzDecrypt(enc.data(), plain.data(), plain.size()), plain.data());
        EXPECT_EQ(std::string(plain.data()), t);
        EXPECT_EQ(plain[t.size()], '\0');
    }
}

TEST(TextCrypt, SizesAndBadInput)
{
    char enc[16], plain[16];
    VLIBCErrorStateSetCode(0);
    // Six bytes make two groups, so 8 characters and the NUL.
    EXPECT_EQ(VLIBCryptSzEncrypt("secret", enc, 8), nullptr);  // needs 9
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    ASSERT_NE(VLIBCryptSzEncrypt("secret", enc, 9), nullptr);

    // The output must hold the text and its NUL, and is always terminated.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCryptSzDecrypt(enc, plain, 6), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    memset(plain, 'X', sizeof plain);
    ASSERT_EQ(VLIBCryptSzDecrypt(enc, plain, 7), plain);
    EXPECT_STREQ(plain, "secret");

    // In turn an incomplete group, an invalid character, padding followed by a letter, and missing
    // padding. The decoder alone would hand back "f" for "Zg"; here the caller must get an empty
    // text.
    for (const char *bad : {"abc", "ab!d", "Zg=x", "Zg"}) {
        SCOPED_TRACE(bad);
        memset(plain, 'X', sizeof plain);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCryptSzDecrypt(bad, plain, sizeof plain), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
        EXPECT_EQ(plain[0], '\0');
    }

    SyslogCapture log;
    // One log serves all four rows, which works because each expected line is different: a line
    // left by an earlier row cannot satisfy a later one. The words must match the logged text
    // letter for letter, its spelling included.
    struct Case {
        std::function<char *()> call;
        const char *line;
    } cases[] = {
        {[&] { return VLIBCryptSzEncrypt(nullptr, enc, sizeof enc); }, "(((void *)0) != szPlain)"},
        {[&] { return VLIBCryptSzEncrypt("x", nullptr, 8); }, "(NULL != szEncrypted)"},
        {[&] { return VLIBCryptSzDecrypt(nullptr, plain, sizeof plain); }, "(((void *)0) != szEncrypted)"},
        {[&] { return VLIBCryptSzDecrypt(enc, nullptr, 8); }, "(NULL != szPlain)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.call(), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        EXPECT_TRUE(log.Contains(std::string("Invaild Argument ") + c.line)) << log.Joined();
    }
}

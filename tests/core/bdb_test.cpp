/*
 * Runs the VLIBCBdb calls and the source record helpers against real database files and checks
 * what they return, what they leave on disk and what they report. Most tests open one shared path,
 * write through Set, read back through Get or Walk, and close before they look at the file itself.
 * The error code is state shared by all the calls, so a test sets it to 0 first where an older
 * code could be mistaken for the new one. Several tests need root, because they change owners,
 * mount a file system or read a trusted attribute.
 */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "private/vemo_bdb_source.h"
#include "testkit.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"

using namespace vemo::test;

// The scramblers' keys are settings of the box.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Tests that compare whole key lists open this path with O_CREAT and expect no older records in
// it, so nothing may be left here from one test to the next.
const char *kDb = "/tmp/.db.test";

// Owns the two buffers a cursor call hands out and releases them on scope exit, also when a failed
// ASSERT returns early from the test. It must not be copied, because both copies would release the
// same pointers.
struct Buffers {
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    ~Buffers()
    {
        VLIBCBdbDataFree(key);
        VLIBCBdbDataFree(data);
    }
};

// Copies the value by its size, so NUL bytes inside it survive, and releases the library's buffer.
// A failed read becomes the text "<error>", which a test can compare like a value.
std::string Get(BdbHandle *db, const std::string &key)
{
    void *data = nullptr;
    size_t size = 0;
    if (VLIBCBdbGet(db, key.data(), key.size(), &data, &size) != 0) return "<error>";
    std::string value(static_cast<char *>(data), size);
    VLIBCBdbDataFree(data);
    return value;
}

// Passes exactly the string's bytes, without a terminator. A key that is stored with its NUL must
// carry it in the string, as std::string("alpha", 6) does.
int Set(BdbHandle *db, const std::string &key, const std::string &value)
{
    return VLIBCBdbSet(db, key.data(), key.size(), value.data(), value.size());
}

// Every key of the file in cursor order (bookkeeping records included
// unless skipped).
std::vector<std::string> Walk(BdbHandle *db, int first, int next, int skip)
{
    std::vector<std::string> keys;
    Buffers b;
    // The first type places the cursor and the second moves it on: 2 then 4 walks upwards, 3 then
    // 5 downwards. The switch has to come after the first record, or each turn would fetch that
    // same record again.
    EXPECT_EQ(VLIBCBdbCursorSetType(db, first), 0);
    while (VLIBCBdbCursorGet(db, skip, &b.key, &b.cbKey, &b.data, &b.cbData) == 0) {
        keys.emplace_back(static_cast<char *>(b.key), b.cbKey);
        EXPECT_EQ(VLIBCBdbCursorSetType(db, next), 0);
    }
    // The loop stops at any failure, so only this code tells the end of the records from a real
    // error.
    EXPECT_EQ(VLIBCErrorStateCode(), 0xB500);
    return keys;
}

// Standard error of this process while fn runs.
std::string StderrOf(const std::function<void()> &fn)
{
    // Text still waiting in the stdio buffer would otherwise land in the file and be counted as
    // output of fn.
    fflush(stderr);
    int saved = dup(2);
    int fd = open("/tmp/stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Redirecting descriptor 2 itself also catches code that writes to it without going through
    // stdio.
    dup2(fd, 2);
    close(fd);
    fn();
    // The flush has to come before descriptor 2 is put back, or buffered output of fn would go to
    // the real standard error and be missed.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadFile("/tmp/stderr.txt").value_or("");
}

}  // namespace

TEST(Bdb, RoundTripScrambledOnDisk)
{
    std::string binary;
    // All 256 byte values, NUL among them, so a value cut at a terminator or changed by a text
    // conversion would show.
    for (int i = 0; i < 256; i++) binary += static_cast<char>(i);
    const std::string text = "plain-value-that-must-not-show-on-disk";
    const std::string key("alpha", 6);  // with its NUL, as the caches store names

    // Under this umask a plain create with 0644 would give 0600, so the mode checked below can
    // only come from the library setting it itself.
    umask(077);
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->cursorType, 4);
    ASSERT_EQ(Set(db, key, text), 0);
    ASSERT_EQ(Set(db, "binary", binary), 0);
    ASSERT_EQ(Set(db, "one", "x"), 0);
    // The close comes before the file is examined, because records may still sit in the library's
    // cache until then.
    ASSERT_EQ(VLIBCBdbClose(db), 0);
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "new files get 0644 whatever the umask";

    std::string raw = ReadFile(kDb).value();
    EXPECT_NE(raw.find("alpha"), std::string::npos) << "keys are stored as they are";
    EXPECT_EQ(raw.find(text), std::string::npos);
    // These are the bytes 0x20 to 0x5F of the binary value, a run too long to turn up by chance.
    EXPECT_EQ(raw.find(binary.substr(32, 64)), std::string::npos);

    // An existing file keeps the mode its owner gave it.
    ASSERT_EQ(chmod(kDb, 0600), 0);
    db = VLIBCBdbOpen(kDb, O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Get(db, key), text);
    EXPECT_EQ(Get(db, "binary"), binary);
    EXPECT_EQ(Get(db, "one"), "x");

    // A caller's small buffer grows; the size variable gets the value's size
    // and the value is followed by a NUL.
    size_t size = 4;
    // Four bytes are too few for the 38-byte value, so the call has to provide a larger buffer. It
    // comes from malloc because the library takes it over, and afterwards only the pointer left in
    // data may be released.
    void *data = malloc(size);
    ASSERT_EQ(VLIBCBdbGet(db, key.data(), key.size(), &data, &size), 0);
    EXPECT_EQ(size, text.size());
    EXPECT_STREQ(static_cast<char *>(data), text.c_str());
    VLIBCBdbDataFree(data);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Values cannot be stored or read without the box's scrambler key.
TEST(Bdb, ScramblerKeyIsASettingOfTheBox)
{
    const std::string conf = "/etc.defaults/vemo_scrambler.conf";
    const std::string good = ReadFile(conf).value();
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    // The handle stays open while the settings change under it. The first Set fails and the one
    // after the restore succeeds, so the key is looked up when a value is stored and a failed
    // lookup is not remembered.
    WriteFile(conf, "text_key=\"64225a3f383b2c4426426434\"\n");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(Set(db, "k", "v"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    WriteFile(conf, good);
    ASSERT_EQ(Set(db, "k", "v"), 0);
    void *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(VLIBCBdbGet(db, "k", 1, &data, &size), 0);
    EXPECT_EQ(std::string(static_cast<char *>(data), size), "v");
    VLIBCBdbDataFree(data);
    VLIBCBdbClose(db);
}

TEST(Bdb, ScramblerIsPositionDependentAndItsOwnInverse)
{
    std::string same(64, 'A');
    BdbDbt in;
    ASSERT_EQ(VLIBCBdbDbtSet(&in, same.data(), same.size()), 0);
    // The output starts as 0xFF and is 16 bytes longer than the input, so a zero at index 64
    // proves that the call cleared the rest.
    std::vector<unsigned char> once(80, 0xFF), twice(64);
    // The size goes in as the room available, here 80, and comes back as the bytes produced, here
    // 64. It has to be set again before each call.
    size_t size = once.size();
    ASSERT_EQ(VLIBCBdbDbtEncode(&in, once.data(), &size), 0);
    EXPECT_EQ(size, same.size());
    EXPECT_EQ(once[64], 0) << "the rest of the output is zeroed";
    std::set<unsigned char> distinct(once.begin(), once.begin() + 64);
    EXPECT_GT(distinct.size(), 8u) << "equal bytes scramble differently by position";
    for (size_t i = 0; i < 64; i++) EXPECT_NE(once[i], 'A') << i;

    BdbDbt back;
    ASSERT_EQ(VLIBCBdbDbtSet(&back, once.data(), 64), 0);
    size = twice.size();
    // Encoding the scrambled bytes a second time gives the input back, so one function serves for
    // both storing and reading.
    ASSERT_EQ(VLIBCBdbDbtEncode(&back, twice.data(), &size), 0);
    EXPECT_EQ(std::string(twice.begin(), twice.end()), same);

    void *copy = nullptr;
    size_t cbCopy = 0;
    // The last argument chooses the form: 1 copies the value out unscrambled, 0 copies the bytes
    // as they are. The second call is given the buffer of the first, so there is one buffer to
    // release at the end.
    ASSERT_EQ(VLIBCBdbDbtCopyout(&back, &copy, &cbCopy, 1), 0);
    EXPECT_EQ(std::string(static_cast<char *>(copy), cbCopy), same);
    ASSERT_EQ(VLIBCBdbDbtCopyout(&back, &copy, &cbCopy, 0), 0);
    EXPECT_EQ(memcmp(copy, once.data(), 64), 0);
    VLIBCBdbDataFree(copy);

    SyslogCapture log;
    // Room for 10 bytes cannot take the 64 of the input, and the call refuses instead of writing a
    // part.
    size = 10;
    EXPECT_EQ(VLIBCBdbDbtEncode(&in, twice.data(), &size), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_TRUE(log.Contains("iLen is not enough!!"));
    EXPECT_EQ(VLIBCBdbDbtEncode(&in, nullptr, &size), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // The messages are compared letter for letter, spelling included. One shows NULL as its macro
    // expands and the other shows the name, so a reworded check in the library fails here.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != ppData)=[0]")) << log.Joined();
    EXPECT_EQ(VLIBCBdbDbtEncode(&in, twice.data(), nullptr), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != pcbData)=[0]")) << log.Joined();
    EXPECT_EQ(VLIBCBdbDbtSet(nullptr, "x", 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// The scrambled bytes of a long value (past the positions whose key is kept
// ready) are what stored caches hold: a digest of them taken from the
// stored form, with the shipped key.
TEST(Bdb, ScrambledFormOfALongValueStaysAsStored)
{
    std::vector<unsigned char> value(10000), out(10000);
    unsigned x = 7;
    // A fixed seed gives the same bytes on each run, since unsigned arithmetic wraps at 32 bits in
    // a defined way. The first step turns 7 into 3429651764, and its bits 16 to 23 give the byte
    // 108.
    for (auto &c : value) c = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
    BdbDbt in;
    ASSERT_EQ(VLIBCBdbDbtSet(&in, value.data(), value.size()), 0);
    size_t size = out.size();
    ASSERT_EQ(VLIBCBdbDbtEncode(&in, out.data(), &size), 0);
    ASSERT_EQ(size, value.size());
    unsigned long long digest = 1469598103934665603ull;
    // Each byte is mixed in by xor and then a multiplication that wraps at 64 bits, so its value
    // and its place both count. If the digest differs, values already on disk no longer read back,
    // so the expected number must not simply be replaced.
    for (unsigned char c : out) digest = (digest ^ c) * 1099511628211ull;
    EXPECT_EQ(digest, 0x089a8b74f1eab89cull);
}

TEST(Bdb, BookkeepingRecordsAreUnique)
{
    // The last argument is 1 here, which lets a key have several records: "dup" ends up stored
    // twice. The bookkeeping setters have to replace their record even in such a file.
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 1);
    ASSERT_NE(db, nullptr);
    VLIBCErrorStateSetCode(0);
    // Without a stored sync time the answer is an error, not "rebuild", and the code is the one
    // for an absent key.
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db, 100), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);

    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db, 99), 0);
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db, 100), 0);
    ASSERT_EQ(VLIBCBdbDeprecatedSet(db, 0), 0);
    ASSERT_EQ(VLIBCBdbDeprecatedSet(db, 1), 0);
    ASSERT_EQ(Set(db, "dup", "first"), 0);
    ASSERT_EQ(Set(db, "dup", "second"), 0);

    // The stored time is 100, so the same time needs no rebuild and 101 does.
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db, 100), 0);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db, 101), 1);
    int t = 0;
    EXPECT_EQ(VLIBCBdbConfSyncTimeGet(db, &t), 0);
    EXPECT_EQ(t, 100);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(db), 1);

    std::vector<std::string> keys = Walk(db, 2, 4, 0);
    // The bookkeeping keys sort first because '#' is below the letters. The first one is 17 bytes
    // because it is stored with its NUL, while the sync time key has none, and lookups must use
    // the same lengths.
    std::vector<std::string> want = {std::string("#VEMO@DEPRECATED", 17), "#VEMO@SYNC@TIME", "dup", "dup"};
    EXPECT_EQ(keys, want);

    // Stored as 32-bit little-endian numbers (the raw stored value).
    EXPECT_EQ(Get(db, "#VEMO@SYNC@TIME"), std::string("\x64\0\0\0", 4));

    const char *src = "/tmp/source.conf";
    WriteFile(src, "x=1\n");
    // Only the modification time is set. 1234567 is 0x12D687, which gives the stored bytes 87 D6
    // 12 00 expected below.
    struct timespec mt[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, src, mt, 0), 0);
    ASSERT_EQ(VLIBCBdbFileSyncTimeSet(db, src), 0);
    // The key for a file is the prefix, its path and a closing NUL.
    std::string fileKey = std::string("#VEMO@SYNC@TIME@") + src;
    fileKey.push_back('\0');
    EXPECT_EQ(Get(db, fileKey), std::string("\x87\xD6\x12\0", 4));

    VLIBCErrorStateSetCode(0);
    // The path has 240 characters, so with the 16 of the prefix and the NUL the key would take 257
    // bytes. It is refused for its length, although no such file exists either.
    EXPECT_EQ(VLIBCBdbFileSyncTimeSet(db, ("/" + std::string(239, 'a')).c_str()), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(VLIBCBdbFileSyncTimeSet(db, "/tmp/no-such-file"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2700);
    EXPECT_EQ(VLIBCBdbFileSyncTimeSet(nullptr, src), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

// Values read back from files are checked before use.
TEST(Bdb, BookkeepingValueOfWrongSizeRefused)
{
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    // Eight bytes where four are expected, and one byte for the other record.
    ASSERT_EQ(Set(db, "#VEMO@SYNC@TIME", "12345678"), 0);
    ASSERT_EQ(Set(db, std::string("#VEMO@DEPRECATED", 17), "1"), 0);
    VLIBCErrorStateSetCode(0);
    // 0x34333231 is what the first four bytes, "1234", make as a little-endian number. A reader
    // that ignored the size would find the times equal and return 0, so the -1 proves the size is
    // checked.
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db, 0x34333231), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x4000);
    int t = 0;
    EXPECT_EQ(VLIBCBdbConfSyncTimeGet(db, &t), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x4000);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(db), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x4000);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

TEST(Bdb, CursorWalks)
{
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(VLIBCBdbDeprecatedSet(db, 0), 0);  // sorts first
    // Stored out of order, so the sorted walks below show the order of the tree and not that of
    // insertion.
    for (const char *k : {"cherry", "apple", "banana"}) ASSERT_EQ(Set(db, k, std::string("v-") + k), 0);
    ASSERT_EQ(Set(db, "~last", "v"), 0);
    ASSERT_EQ(Set(db, "#zzz", "v"), 0);  // bookkeeping between the others

    // With skip set the two keys that begin with '#' are passed over, wherever they stand. Without
    // it the same walk counts all six records.
    EXPECT_EQ(Walk(db, 2, 4, 1), (std::vector<std::string>{"apple", "banana", "cherry", "~last"}));
    EXPECT_EQ(Walk(db, 3, 5, 1), (std::vector<std::string>{"~last", "cherry", "banana", "apple"}));
    EXPECT_EQ(Walk(db, 2, 4, 0).size(), 6u);

    // At a key: the smallest key not below it, and the value unscrambled.
    Buffers b;
    // The key has to be on the heap, because the call replaces it with the key it found and
    // Buffers releases it. "b" itself is not stored; "apple" is below it, so "banana" is the
    // answer.
    b.key = strdup("b");
    b.cbKey = 1;
    ASSERT_EQ(VLIBCBdbCursorSetType(db, 1), 0);
    ASSERT_EQ(VLIBCBdbCursorGet(db, 1, &b.key, &b.cbKey, &b.data, &b.cbData), 0);
    EXPECT_EQ(std::string(static_cast<char *>(b.key), b.cbKey), "banana");
    EXPECT_EQ(std::string(static_cast<char *>(b.data), b.cbData), "v-banana");

    // Keys stored without a NUL still read as terminated texts.
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db, 1), 0);
    ASSERT_EQ(VLIBCBdbCursorSetType(db, 1), 0);
    VLIBCBdbDataFree(b.key);
    b.key = strdup("#VEMO@SYNC");
    // Ten bytes, without the NUL, so the search is for the bare prefix. Skip is 0 in the call
    // below, since the record wanted is a bookkeeping one.
    b.cbKey = 10;
    ASSERT_EQ(VLIBCBdbCursorGet(db, 0, &b.key, &b.cbKey, &b.data, &b.cbData), 0);
    EXPECT_EQ(b.cbKey, 15u);
    EXPECT_STREQ(static_cast<char *>(b.key), "#VEMO@SYNC@TIME");

    // 0 and 6 lie just outside the valid types 1 to 5.
    EXPECT_EQ(VLIBCBdbCursorSetType(db, 0), -1);
    EXPECT_EQ(VLIBCBdbCursorSetType(db, 6), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

TEST(Bdb, MissingKeysAndBadArguments)
{
    // These are static because a lambda converts to a plain function pointer only if it captures
    // nothing, and such a lambda can still use static variables.
    static BdbHandle *db;
    db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(Set(db, "k", "v"), 0);
    static void *data;
    static size_t size;
    // Each case wraps one call that must fail. The opens return a pointer, so they are turned into
    // 0 or -1 to fit the same check.
    struct Case {
        const char *name;
        int (*call)();
        int code;
    } cases[] = {
        {"get absent", [] { return VLIBCBdbGet(db, "none", 4, &data, &size); }, 0x2000},
        {"delete absent", [] { return VLIBCBdbDelete(db, "none", 4); }, 0x2000},
        {"get NULL key", [] { return VLIBCBdbGet(db, nullptr, 4, &data, &size); }, 0x0D00},
        {"get zero key", [] { return VLIBCBdbGet(db, "k", 0, &data, &size); }, 0x0D00},
        {"get NULL size", [] { return VLIBCBdbGet(db, "k", 1, &data, nullptr); }, 0x0D00},
        {"get NULL handle", [] { return VLIBCBdbGet(nullptr, "k", 1, &data, &size); }, 0x0D00},
        {"set empty value", [] { return VLIBCBdbSet(db, "k", 1, "", 0); }, 0x0D00},
        {"set NULL value", [] { return VLIBCBdbSet(db, "k", 1, nullptr, 1); }, 0x0D00},
        {"cursor NULL buffers", [] { return VLIBCBdbCursorGet(db, 1, nullptr, &size, &data, &size); }, 0x0D00},
        {"close NULL", [] { return VLIBCBdbClose(nullptr); }, 0x0D00},
        {"open NULL", [] { return VLIBCBdbOpen(nullptr, O_RDWR, 0) ? 0 : -1; }, 0x0D00},
        {"open empty", [] { return VLIBCBdbOpen("", O_RDWR, 0) ? 0 : -1; }, 0x0D00},
        {"open missing", [] { return VLIBCBdbOpen("/tmp/none.db", O_RDWR, 0) ? 0 : -1; }, 0x0700},
        {"open a directory", [] { return VLIBCBdbOpen("/tmp", O_RDWR, 0) ? 0 : -1; }, 0x0900},
    };
    for (const Case &c : cases) {
        // Reset for each case, so a code left by the case before cannot pass for this one.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.name;
    }
    // None of the failed reads left a buffer behind for the caller to release.
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(Exists("/tmp")) << "only regular files are removed";

    ASSERT_EQ(VLIBCBdbDelete(db, "k", 1), 0);
    EXPECT_EQ(Get(db, "k"), "<error>");
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

TEST(Bdb, UnreadableFilesAreRemovedAndRebuilt)
{
    SyslogCapture log;
    // The length is given because the bytes contain NULs, which would end the text early. With the
    // 4084 zeros the file is 4096 bytes long.
    std::string oldFormat("\x62\x31\x05\x00\x03\x00\x00\x00\x00\x10\x00\x00", 12);
    oldFormat += std::string(4084, '\0');
    struct Case {
        const char *name;
        std::string content;
    } cases[] = {
        {"text file", "user:x:1024:100::/home:/bin/sh\n"},
        {"empty file", ""},
        {"original 1.85 format", oldFormat},
        {"short file", "abc"},
    };
    for (const Case &c : cases) {
        WriteFile(kDb, c.content);
        std::string err = StderrOf([&] {
            VLIBCErrorStateSetCode(0);
            // Opened without O_CREAT, such a file is refused and also deleted, so that the next
            // open with O_CREAT starts afresh.
            EXPECT_EQ(VLIBCBdbOpen(kDb, O_RDWR, 0), nullptr) << c.name;
        });
        EXPECT_EQ(VLIBCErrorStateCode(), 0xB100) << c.name;
        EXPECT_FALSE(Exists(kDb)) << c.name;
        EXPECT_EQ(err, "") << c.name << ": the library's messages stay off standard error";

        // The owner rebuilds it in place.
        BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
        ASSERT_NE(db, nullptr) << c.name;
        EXPECT_EQ(Set(db, "k", "v"), 0);
        EXPECT_EQ(VLIBCBdbClose(db), 0);
    }
    EXPECT_TRUE(log.Contains(std::string("[") + kDb + "] format error, remove it.")) << log.Joined();
}

// An empty file opened for creation is a new database, as the library makes
// it: nothing is removed and the records stay.
TEST(Bdb, EmptyFileOpenedForCreationBecomesTheDatabase)
{
    WriteFile(kDb, "");
    VLIBCErrorStateSetCode(0);
    // O_CREAT makes the difference: the test above opens the same empty file without it and the
    // file is removed.
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr) << std::hex << VLIBCErrorStateCode();
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_EQ(Set(db, "k", "v"), 0);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
    // Reopened read-only, so the record must have reached the file and not just the first handle.
    db = VLIBCBdbOpen(kDb, O_RDONLY, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Get(db, "k"), "v");
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

TEST(Bdb, LinkToUnreadableFileIsKept)
{
    WriteFile("/tmp/notes.txt", "keep me\n");
    ASSERT_EQ(symlink("/tmp/notes.txt", kDb), 0);
    VLIBCErrorStateSetCode(0);
    // The code is the same as for a directory, and although O_CREAT is given, neither the link nor
    // the file behind it is removed or replaced.
    EXPECT_EQ(VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and describe the text file.
    ASSERT_EQ(lstat(kDb, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("/tmp/notes.txt").value(), "keep me\n");

    // A link to a real database works.
    unlink(kDb);
    BdbHandle *db = VLIBCBdbOpen("/tmp/real.db", O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(Set(db, "k", "v"), 0);
    ASSERT_EQ(VLIBCBdbClose(db), 0);
    ASSERT_EQ(symlink("/tmp/real.db", kDb), 0);
    db = VLIBCBdbOpen(kDb, O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Get(db, "k"), "v");
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

TEST(Bdb, PermissionDenied)
{
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(VLIBCBdbClose(db), 0);
    ASSERT_EQ(chmod(kDb, 0600), 0);
    // Runs in a child because giving up the real, effective and saved ids cannot be undone. The
    // group goes first, since a process that is no longer root may not change it. The exit codes
    // 10, 11 and 12 tell which step failed.
    int status = RunInChild([] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 10;
        if (VLIBCBdbOpen(kDb, O_RDWR, 0) != nullptr) return 11;
        return VLIBCErrorStateCode() == 0x0300 ? 0 : 12;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Exists(kDb)) << "a file that cannot be read is not removed";
}

// A close that cannot write the file out is reported, and the handle is
// freed all the same.
TEST(Bdb, FailedCloseIsReported)
{
    MountTmpfs("/mnt/small", 64 * 1024);
    SyslogCapture log;
    BdbHandle *db = VLIBCBdbOpen("/mnt/small/full.db", O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    std::string value(1000, 'v');
    // 150 values of 1000 bytes cannot fit into the 64 KiB file system. The shortage may show in a
    // Set, which ends the loop, or only when the cache is written out, and the close has to fail
    // in both cases.
    for (int i = 0; i < 150; i++) {
        if (Set(db, "key-" + std::to_string(i), value) != 0) break;
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCBdbClose(db), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2900);
    // The library's own report of the failed write went to syslog (and did
    // not end the process).
    EXPECT_TRUE(log.Contains("libdb: ")) << log.Joined();
}

namespace {

// A B-tree of n records closed by the wrapper; the library's page size.
uint32_t MakeBtree(const char *path, int n)
{
    // Removes an earlier file first, so the tree holds exactly the n records of this call.
    unlink(path);
    BdbHandle *db = VLIBCBdbOpen(path, O_RDWR | O_CREAT, 0);
    EXPECT_NE(db, nullptr);
    if (!db) return 0;
    for (int i = 0; i < n; i++) EXPECT_EQ(Set(db, "key-" + std::to_string(i), std::string(200, 'a' + i % 26)), 0);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
    // A Berkeley DB file keeps its page size as four bytes at offset 20 of the first page. They
    // are put together from the last to the first, so 00 10 00 00 gives 4096. A file too short for
    // them gives 0, which callers must refuse before dividing by it.
    std::string meta = ReadFile(path).value_or("").substr(20, 4);
    uint32_t page = 0;
    for (int i = 3; i >= 0 && meta.size() == 4; i--) page = page << 8 | static_cast<unsigned char>(meta[i]);
    return page;
}

// With no buffer and size 0 getxattr returns the length of the value, so this means present and
// not empty. Trusted attributes can be read only with root's rights; for another user the answer
// is false even on a marked file.
bool Marked(const char *path) { return getxattr(path, "trusted.vemo.bdb_clean", nullptr, 0) > 0; }

}  // namespace

// The check catches every damage another writer (or a power cut) left,
// whatever the clean mark of the wrapper's own last close says; a sound file
// passes and gets the mark.
TEST(Bdb, VerifyFindsDamageWhateverTheFileSaysOfItself)
{
    // Each damage works on a plain descriptor, behind the wrapper's back, after the wrapper has
    // closed and marked the file. sound says whether the check should still pass.
    struct Case {
        const char *what;
        std::function<void(int fd, off_t size, uint32_t page)> damage;
        bool sound;
    } cases[] = {
        {"as the wrapper closed it", [](int, off_t, uint32_t) {}, true},
        {"rewritten with its own bytes",
         [](int fd, off_t, uint32_t page) {
             std::string bytes(page, '\0');
             // Page 1 is read and written back unchanged, so only the file's times move. The check
             // must judge the content and not take a newer time for damage.
             ASSERT_EQ(pread(fd, bytes.data(), page, page), static_cast<ssize_t>(page));
             ASSERT_EQ(pwrite(fd, bytes.data(), page, page), static_cast<ssize_t>(page));
         },
         true},
        {"cut at a page boundary",
         [](int fd, off_t size, uint32_t page) { ASSERT_EQ(ftruncate(fd, size / page / 2 * page), 0); }, false},
        {"cut to two pages", [](int fd, off_t, uint32_t page) { ASSERT_EQ(ftruncate(fd, 2 * page), 0); }, false},
        {"a page of zeros",
         [](int fd, off_t size, uint32_t page) {
             std::string zeros(page, '\0');
             // The middle of the file rounded down to a page: with 41 pages of 4096 bytes this is
             // page 20, offset 81920.
             off_t at = size / page / 2 * page;
             ASSERT_EQ(pwrite(fd, zeros.data(), page, at), static_cast<ssize_t>(page));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 400 values of 200 bytes need at least 20 pages of 4096 bytes, enough to cut the file or
        // clear a page in its middle.
        uint32_t page = MakeBtree(kDb, 400);
        ASSERT_GE(page, 512u);
        EXPECT_TRUE(Marked(kDb));
        struct stat st;
        ASSERT_EQ(stat(kDb, &st), 0);
        int fd = open(kDb, O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        usleep(20000);  // the damage gets a time of its own
        c.damage(fd, st.st_size, page);
        close(fd);
        BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR, 0);
        // The open still succeeds on each of these files, so a caller learns of such damage only
        // by asking for the check.
        ASSERT_NE(db, nullptr);
        SyslogCapture log;
        VLIBCErrorStateSetCode(0);
        // The check runs inside the capture, so anything the library prints while it finds damage
        // would show in err.
        std::string err = StderrOf([&] { EXPECT_EQ(VLIBCBdbVerify(db), c.sound ? 0 : -1); });
        EXPECT_EQ(err, "") << "the library's messages stay off standard error";
        if (c.sound) {
            EXPECT_TRUE(Marked(kDb));
            // The last record is read as well: 399 % 26 is 9, so its value is 200 times 'j'.
            EXPECT_EQ(Get(db, "key-399"), std::string(200, 'a' + 399 % 26));
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_DB_OPEN);
            EXPECT_TRUE(log.Contains(std::string("[") + kDb + "] is damaged: ")) << log.Joined();
            // Nothing of the failed check is taken for sound later.
            EXPECT_EQ(VLIBCBdbVerify(db), -1);
        }
        VLIBCBdbClose(db);
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCBdbVerify(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// A writer that dies in the middle of its changes leaves a file without the
// mark, so the next check reads it whole; no file gets a mark that another
// user set.
TEST(Bdb, OnlyACleanCloseOrAPassedCheckMarksAFile)
{
    MakeBtree(kDb, 50);
    ASSERT_TRUE(Marked(kDb));
    int status = RunInChild([] {
        BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR, 0);
        if (!db || Set(db, "key-new", "value") != 0) return 1;
        // _exit leaves without closing the handle. The mark must be gone as soon as the first
        // change is made, not just at the close, and 2 reports that it was still there.
        _exit(Marked(kDb) ? 2 : 0);  // killed before its close
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(Marked(kDb));

    // A reader's close changes nothing; a passed check marks the file.
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Get(db, "key-1"), std::string(200, 'b'));
    EXPECT_EQ(VLIBCBdbClose(db), 0);
    EXPECT_FALSE(Marked(kDb));
    db = VLIBCBdbOpen(kDb, O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(VLIBCBdbVerify(db), 0);
    EXPECT_TRUE(Marked(kDb));
    VLIBCBdbClose(db);

    // The close of another user's change leaves no mark: only root can set
    // one.
    ASSERT_EQ(chmod(kDb, 0666), 0);
    ASSERT_EQ(removexattr(kDb, "trusted.vemo.bdb_clean"), 0);
    status = RunAsUser(kOtherUid, kOtherGid, [] {
        BdbHandle *other = VLIBCBdbOpen(kDb, O_RDWR, 0);
        if (!other || VLIBCBdbDelete(other, "key-2", 5) != 0) return 1;
        return VLIBCBdbClose(other) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(Marked(kDb));
}

// The source record beside the 4-byte sync time: a database built from a
// file is current only while the file's inode, size and times to the
// nanosecond are what the build saw.
TEST(Bdb, SourceRecordSeesAChangeWithinTheSecond)
{
    BdbHandle *db = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    struct stat built = {};
    // Fields with distinct bytes show the byte order and place of each number in the record. The
    // two times differ in both parts, so swapping them would be noticed.
    built.st_ino = 0x0102030405060708ull;
    built.st_size = 0x2000;
    built.st_mtim = {1700000000, 999999999};
    built.st_ctim = {1700000001, 1};
    ASSERT_EQ(vemo::BdbSourceStampSet(db, built), 0);
    // The layout, the same in every build; the 4-byte time as before.
    EXPECT_EQ(Get(db, vemo::kBdbSourceKey), std::string("VSS1"
                                                        "\x08\x07\x06\x05\x04\x03\x02\x01"
                                                        "\x00\x20\x00\x00\x00\x00\x00\x00"
                                                        "\x00\xf1\x53\x65\x00\x00\x00\x00"
                                                        "\xff\xc9\x9a\x3b"
                                                        "\x01\xf1\x53\x65\x00\x00\x00\x00"
                                                        "\x01\x00\x00\x00",
                                                        44));
    int t = 0;
    // Storing the source record also wrote the plain sync time, in whole seconds.
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db, &t), 0);
    EXPECT_EQ(t, 1700000000);

    const struct {
        const char *what;
        std::function<void(struct stat &)> change;
        int expected;
    } cases[] = {
        {"nothing changed", [](struct stat &) {}, 0},
        {"another nanosecond", [](struct stat &s) { s.st_mtim.tv_nsec--; }, 1},
        {"another size", [](struct stat &s) { s.st_size++; }, 1},
        {"another inode", [](struct stat &s) { s.st_ino++; }, 1},
        {"another change time", [](struct stat &s) { s.st_ctim.tv_nsec++; }, 1},
        {"another second", [](struct stat &s) { s.st_mtim.tv_sec++; }, 1},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so exactly one field differs from the build.
        struct stat now = built;
        c.change(now);
        EXPECT_EQ(vemo::BdbSourceChanged(db, now), c.expected) << c.what;
    }

    // Another writer that keeps only the 4-byte time, for the second the
    // file has now: the source record is not of that build.
    struct stat later = built;
    later.st_mtim.tv_sec += 5;
    // The plain time now matches the file at 1700000005, but the record still says 1700000000.
    // Both must agree before the database counts as current, so the answer is 1.
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db, static_cast<int>(later.st_mtim.tv_sec)), 0);
    EXPECT_EQ(vemo::BdbSourceChanged(db, later), 1);
    // Without a source record: rebuilt once, no error left behind.
    ASSERT_EQ(VLIBCBdbDelete(db, vemo::kBdbSourceKey, strlen(vemo::kBdbSourceKey)), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(vemo::BdbSourceChanged(db, later), 1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    // Without the 4-byte time: as VLIBCBdbIsNeedToRebuild.
    ASSERT_EQ(VLIBCBdbDelete(db, BDB_KEY_SYNC_TIME, strlen(BDB_KEY_SYNC_TIME)), 0);
    EXPECT_EQ(vemo::BdbSourceChanged(db, later), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}

// Key=value files: reading single keys, sets of keys and whole files, and
// the writers that set and remove keys.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <string>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

const char *kConf = "/etc/test/box.conf";

// The map is passed by address on each insert, so the pointer returned is the one left after the
// last insert. The caller frees it with VLIBCSzHashFree.
SzHash *HashOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    SzHash *hash = VLIBCSzHashAlloc(512);
    for (auto &[k, v] : pairs) VLIBCSzHashSetValue(&hash, k, v);
    return hash;
}

// Slots without a key are empty and are skipped. Copying into a sorted std::map makes comparisons
// independent of the slot order.
std::map<std::string, std::string> MapOf(const SzHash *hash)
{
    std::map<std::string, std::string> m;
    for (int i = 0; i < hash->nSlots; ++i)
        if (hash->slots[i].key) m[hash->slots[i].key] = hash->slots[i].value;
    return m;
}

// The keys of a map in its slot order.
std::vector<std::string> SlotOrder(const SzHash *hash)
{
    std::vector<std::string> keys;
    for (int i = 0; i < hash->nSlots; ++i)
        if (hash->slots[i].key) keys.push_back(hash->slots[i].key);
    return keys;
}

}  // namespace

TEST(FileGetKeyValue, Cases)
{
    // The result counts the value's terminator: "abc" needs 4 bytes, so size 4 returns 4 while
    // size 3 gives -1 with 0x0100. The size goes to the call as it is but the buffer has 16 bytes,
    // so no row may use more. A value runs from the first '=' with outer blanks, the CR and
    // enclosing quotes removed: " k\t=  v = w \r\n" gives "v = w", 5 characters and a result of 6.
    struct Case {
        const char *content;
        const char *key;
        int flags;
        size_t size;
        int result;
        const char *value;  // buffer content afterwards ("old" when untouched)
        int code;           // error code afterwards (checked when not 0)
    } cases[] = {
        {"k = \"a\" \n", "k", 0, 16, 2, "a", 0},
        {"k=\n", "k", 0, 16, 0, "old", 0x2000},
        {"k=  \"\"  \n", "k", 0, 16, 0, "old", 0x2000},
        {"other=1\n", "k", 0, 16, 0, "old", 0x2000},
        {"k=abc\n", "k", 0, 3, -1, "old", 0x0100},
        {"k=abc\n", "k", 0, 4, 4, "abc", 0},
        {"k=1\nk=2\n", "k", 0, 16, 2, "1", 0},
        {"k=1\nk=2\n", "k", FILE_MATCH_LAST, 16, 2, "2", 0},
        {"#k=1\n;k=2\n", "k", 0, 16, 0, "old", 0x2000},
        {"K=1\n", "k", 0, 16, 0, "old", 0x2000},
        {" k\t=  v = w \r\n", "k", 0, 16, 6, "v = w", 0},
        {"k=last", "k", 0, 16, 5, "last", 0},
        // An empty value is no match: the key's next line is the first match,
        // and a later empty line does not hide an earlier value.
        {"k=\nk=5\n", "k", 0, 16, 2, "5", 0},
        {"k=1\nk=\n", "k", FILE_MATCH_LAST, 16, 2, "1", 0},
        {"k=\nk=22\nk=\n", "k", FILE_MATCH_LAST, 16, 3, "22", 0},
        // In last-match mode a value that does not fit leaves the buffer as it was,
        // even when an earlier one would have fitted.
        {"k=1\nk=12345\n", "k", FILE_MATCH_LAST, 3, -1, "old", 0x0100},
        {"k\n", "k", 0, 16, 0, "old", 0x2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile(kConf, c.content);
        // The "old" text is a marker: it must survive a key without a value and a value that does
        // not fit.
        char buf[16] = "old";
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileGetKeyValue(kConf, c.key, buf, c.size, c.flags), c.result);
        EXPECT_STREQ(buf, c.value);
        // A 0 in the table means the code is not checked, not that it has to be 0.
        if (c.code) {
            EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        }
    }
}

// Keys at the start, across the reader's block boundaries and at the end of
// files larger than one read, lines longer than a block, and lines with a
// NUL byte (the key is the line as a C text, the value what follows the
// line's first '=' up to the next NUL).
TEST(FileGetKeyValue, LargeFilesLongLinesAndNulBytes)
{
    // Lines of the form "key_N = value " are added until there are at least 300 KiB. The blank
    // before the newline is trimmed on reading, so each key found here gives "value" and a result
    // of 6.
    std::string filler;
    for (int i = 0; filler.size() < 300 * 1024; i++) filler += "key_" + std::to_string(i) + " = value " + "\n";
    const std::string longValue(700 * 1024, 'v');
    // The content is a std::string so that rows can hold NUL bytes. Those rows pass their length,
    // because building from a plain C string would stop at the first NUL. In "\0k=1\nk=2\n" the
    // first line is empty as a C text, so "k" is found on the second line.
    struct Case {
        std::string content;
        const char *key;
        int flags;
        int result;
        std::string value;
    } cases[] = {
        {"first=1\n" + filler + "first=2\n", "first", 0, 2, "1"},
        {"first=1\n" + filler + "first=2\n", "first", FILE_MATCH_LAST, 2, "2"},
        {filler + "last_key = found", "last_key", 0, 6, "found"},
        {filler + "last_key = found\n", "missing", 0, 0, ""},
        // Every key of the filler is found, the ones that straddle a block too.
        {filler, "key_4000", 0, 6, "value"},
        {filler, "key_9000", 0, 6, "value"},
        {filler + "long=" + longValue + "\nafter=1\n", "long", 0, static_cast<int>(longValue.size() + 1), longValue},
        {filler + "long=" + longValue + "\nafter=1\n", "after", 0, 2, "1"},
        {"x" + longValue + "=1\n" + "k=2\n", "k", 0, 2, "2"},
        {std::string("k\0junk=v\n", 9), "k", 0, 2, "v"},
        {std::string("k=a\0b\n", 6), "k", 0, 2, "a"},
        {std::string("\0k=1\nk=2\n", 9), "k", 0, 2, "2"},
        {std::string("\0=1\n", 4), "", 0, 2, "1"},
        {" \"k\" = 3\n", "k", 0, 2, "3"},
        {"\tk=4\n", "k", 0, 2, "4"},
    };
    for (const Case &c : cases) {
        // The trace names the key and the size, as the content itself can run to about a megabyte.
        SCOPED_TRACE(std::string(c.key) + " in " + std::to_string(c.content.size()) + " bytes");
        WriteFile(kConf, c.content);
        // Zero filled, so a missing key leaves an empty text to compare with. The room covers the
        // longest value, 716800 characters, and its terminator.
        std::string buf(longValue.size() + 8, '\0');
        EXPECT_EQ(VLIBCFileGetKeyValue(kConf, c.key, buf.data(), buf.size(), c.flags), c.result);
        EXPECT_EQ(std::string(buf.c_str()), c.value);
    }
}

TEST(FileGetKeyValue, SizeQueryAndBadArguments)
{
    WriteFile(kConf, "k=abc\n");
    // A null buffer with size 0 asks for the room needed: 3 characters and the terminator make 4.
    EXPECT_EQ(VLIBCFileGetKeyValue(kConf, "k", nullptr, 0, 0), 4);
    char buf[8];
    // A null buffer is a bad argument once the size is not 0. The result is -1 in each row, so it
    // takes the code to tell a bad argument from a file that does not open.
    struct {
        const char *file, *key;
        char *buf;
        size_t size;
        int flags, code;
    } bad[] = {
        {nullptr, "k", buf, 8, 0, 0x0D00},
        {kConf, nullptr, buf, 8, 0, 0x0D00},
        {kConf, "k", buf, 8, -1, 0x0D00},
        {kConf, "k", nullptr, 8, 0, 0x0D00},
        {"/etc/test/missing.conf", "k", buf, 8, 0, 0x0900},
    };
    for (auto &b : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileGetKeyValue(b.file, b.key, b.buf, b.size, b.flags), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), b.code);
    }
}

// The last argument is the default, returned as given when the key is missing or its value is
// empty. A differing value, a file that does not open and a null value to compare give 0 instead,
// whatever the default is.
TEST(FileCheckKeyValue, ComparesIgnoringCase)
{
    SyslogCapture log;
    WriteFile(kConf, "supportraid=\"YES\"\nempty=\nlong=" + std::string(600, 'x') + "\n");
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "supportraid", "yes", 0), 1);
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "supportraid", "no", 1), 0);
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "missing", "yes", 7), 7);
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "empty", "yes", 7), 7);
    // A value of 600 characters counts as a mismatch and not as an absent key, so the default 7 is
    // not used.
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "long", "x", 7), 0);
    EXPECT_EQ(VLIBCFileCheckKeyValue("/etc/test/missing.conf", "k", "yes", 7), 0);
    // The message names the reader that failed, not the check that called it. The match stops
    // after the code, which leaves the rest of the location free to change.
    EXPECT_TRUE(log.Contains("VLIBCFileGetKeyValue(/etc/test/missing.conf) failed [0x0900 "));
    EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "supportraid", nullptr, 7), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// A line without '=' still matches its key, though reading a value from the same line finds
// nothing; this is what lets a writer replace a bare "b" with "b=5". A blank inside the name does
// not end it, so "k x=1" is not a line of "k".
TEST(FileLineKeyMatch, Cases)
{
    struct {
        const char *line, *key;
        int result;
    } cases[] = {
        {"k=1\n", "k", 1},  {"  k\t= 1\n", "k", 1}, {"#k=1\n", "k", 0},  {";k=1\n", "k", 0}, {"k\n", "k", 1},
        {"kk=1\n", "k", 0}, {"\"k\"=1\n", "k", 1},  {"k x=1\n", "k", 0}, {"=1\n", "", 1},
    };
    for (auto &c : cases) EXPECT_EQ(VLIBCFileLineKeyMatch(c.line, c.key), c.result) << c.line;
    VLIBCErrorStateSetCode(0);
    // The result is the same 0 as for a line that does not match, so the code is what tells them
    // apart.
    EXPECT_EQ(VLIBCFileLineKeyMatch(nullptr, "k"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// A format needs a "%s", an '=', a second "%s" and then a newline, in that order; "%s=\n%s" fails
// because its newline comes too early. Null passes, as the writers take it to mean plain key=value
// lines.
TEST(FileCheckFormat, Cases)
{
    struct {
        const char *format;
        int result;
    } cases[] = {
        {nullptr, 1},         {"%s=%s\n", 1}, {"%s=\"%s\"\n", 1},
        {"%s = %s # x\n", 1}, {"%s %s\n", 0}, {"%s=%s", 0},
        {"=%s%s\n", 0},       {"%s=\n%s", 0}, {"", 0},
    };
    for (auto &c : cases) {
        VLIBCErrorStateSetCode(0);
        // A null pointer must not be streamed as a C string, so it is replaced by a name.
        EXPECT_EQ(VLIBCFileCheckFormat(c.format), c.result) << (c.format ? c.format : "NULL");
        EXPECT_EQ(VLIBCErrorStateCode(), c.result ? 0 : 0x4000);
    }
}

// With the default format the line's own text before '=' is kept and what follows is replaced: "
// b = 2" becomes "  b =x". The first line of the key takes the value and its later lines are
// dropped. A key not found is appended, after a newline if the last line lacked one. The value is
// data, so "%s%n" is written literally.
TEST(FileSetKeyValue, Rewrites)
{
    struct Case {
        const char *before, *key, *value, *format, *after;
    } cases[] = {
        {"a=1\nb=2\n", "b", "3", nullptr, "a=1\nb=3\n"},
        {"# head\n  b = 2\nc=3\n", "b", "x", nullptr, "# head\n  b =x\nc=3\n"},
        {"b=1\nx=0\nb=2\nb=3\n", "b", "9", nullptr, "b=9\nx=0\n"},
        {"a=1", "b", "2", nullptr, "a=1\nb=2\n"},
        {"a=1\n", "b", "2", nullptr, "a=1\nb=2\n"},
        {"", "b", "2", nullptr, "b=2\n"},
        {"#b=1\n;b=2\n", "b", "5", nullptr, "#b=1\n;b=2\nb=5\n"},
        {"a=1\n", "a", "x y", "%s=\"%s\"\n", "a=\"x y\"\n"},
        {"b\nc=1\n", "b", "5", nullptr, "b=5\nc=1\n"},
        {"a=1\nb=2", "b", "3", nullptr, "a=1\nb=3\n"},
        {"a=1\n\n\nz=2\n", "a", "%s%n", nullptr, "a=%s%n\n\n\nz=2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        WriteFile(kConf, c.before);
        EXPECT_EQ(VLIBCFileSetKeyValue(kConf, c.key, c.value, c.format), 1);
        EXPECT_EQ(ReadFile(kConf).value(), c.after);
    }
}

TEST(FileSetKeyValue, CreatesMissingFileAndChecksArguments)
{
    // With this mask a file created with 0666 ends up as 0644, so the mode check below does not
    // depend on the mask the process started with.
    umask(022);
    MakeDirs("/etc/test");
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/test/new.conf", "k", "v", "%s=\"%s\"\n"), 1);
    EXPECT_EQ(ReadFile("/etc/test/new.conf").value(), "k=\"v\"\n");
    struct stat st;
    ASSERT_EQ(stat("/etc/test/new.conf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // The file is created on demand but its folders are not.
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/no/such/dir/x.conf", "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    for (auto args : {std::array<const char *, 3>{nullptr, "k", "v"}, {kConf, nullptr, "v"}, {kConf, "k", nullptr}}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileSetKeyValue(args[0], args[1], args[2], nullptr), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    // The refused calls above were given this path, and they must not have created the file.
    EXPECT_FALSE(Exists(kConf));
}

TEST(FileSetKeys, SetsRemovesAndAppends)
{
    WriteFile(kConf, "# c=1\na=1\n\n  b = 2\nc=3\nc=4\nkeep=5\n");
    SzHash *set = HashOf({{"a", "10"}, {"b", "20"}});
    SzHash *remove = HashOf({{"c", ""}, {"zz", ""}});
    // The 3 counts the lines for "a" and "b" and the one "c" line removed; "zz" is not in the file
    // and adds nothing.
    EXPECT_EQ(VLIBCFileSetKeys(kConf, set, remove, nullptr), 3);
    // Only the first line of a removed key goes; "b" is written as trimmed.
    EXPECT_EQ(ReadFile(kConf).value(), "# c=1\na=10\n\nb=20\nc=4\nkeep=5\n");
    // The call takes the keys it has dealt with out of both maps, so what is left in the remove
    // map was not found. The maps themselves still belong to the caller.
    EXPECT_EQ(set->nItems, 0);
    EXPECT_EQ(MapOf(remove), (std::map<std::string, std::string>{{"zz", ""}}));
    VLIBCSzHashFree(set);
    VLIBCSzHashFree(remove);

    // Keys not in the file are appended in slot order; the last line gets
    // its newline first; a later line of a key already set is copied.
    WriteFile(kConf, "x=1\nx=2\nlast=0");
    set = HashOf({{"x", "9"}, {"new1", "a"}, {"new2", "b"}, {"new3", "c"}});
    // The expected tail has to be built before the call, which empties the map. "x" is left out
    // because its line is replaced in place.
    std::string appended;
    for (const std::string &k : SlotOrder(set))
        if (k != "x") appended += k + "=\"" + VLIBCSzHashGetValue(set, k.c_str()) + "\"\n";
    EXPECT_EQ(VLIBCFileSetKeys(kConf, set, nullptr, "%s=\"%s\"\n"), 4);
    EXPECT_EQ(ReadFile(kConf).value(), "x=\"9\"\nx=2\nlast=0\n" + appended);
    EXPECT_EQ(set->nItems, 0);
    VLIBCSzHashFree(set);
}

TEST(FileSetKeys, CreatesMissingFileWithMode0644)
{
    // This mask would cut 0666 down to 0600, so finding 0644 shows that the mode does not come
    // from the mask.
    umask(077);
    MakeDirs("/etc/test");
    SzHash *set = HashOf({{"k", "v"}});
    EXPECT_EQ(VLIBCFileSetKeys("/etc/test/created.conf", set, nullptr, nullptr), 1);
    EXPECT_EQ(ReadFile("/etc/test/created.conf").value(), "k=v\n");
    struct stat st;
    ASSERT_EQ(stat("/etc/test/created.conf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_gid, getgid());

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileSetKeys(nullptr, set, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // The map of keys to set is required, while the map of keys to remove may be null.
    EXPECT_EQ(VLIBCFileSetKeys(kConf, nullptr, set, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzHashFree(set);
}

TEST(FileRemoveKey, RemovesEveryLineOrLeavesFileAlone)
{
    WriteFile(kConf, "a=1\n#a=c\nb=2\n a = 3\n");
    // The result is the number of lines removed: "a=1" and " a = 3", but not the commented one.
    EXPECT_EQ(VLIBCFileRemoveKey(kConf, "a"), 2);
    EXPECT_EQ(ReadFile(kConf).value(), "#a=c\nb=2\n");

    struct stat before, after;
    ASSERT_EQ(stat(kConf, &before), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileRemoveKey(kConf, "zz"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(ReadFile(kConf).value(), "#a=c\nb=2\n");
    ASSERT_EQ(stat(kConf, &after), 0);
    // The same inode shows that the file was not replaced by a new copy, and the folder listing
    // shows that no temporary file stayed behind.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(ListDir("/etc/test"), std::vector<std::string>{"box.conf"});

    // Unlike the setters, removing from a missing file is an error and does not create it.
    EXPECT_EQ(VLIBCFileRemoveKey("/etc/test/missing.conf", "a"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_FALSE(Exists("/etc/test/missing.conf"));
    EXPECT_EQ(VLIBCFileRemoveKey(kConf, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(FileGetKeys, AllOrListedKeys)
{
    WriteFile(kConf, "a: 1\nb:2\n#c:3\nnosep\n e :  \"x y\" \n:5\nb:again\nf:\n");
    using M = std::map<std::string, std::string>;

    SzHash *hash = VLIBCSzHashAlloc(512);
    // Without a list of keys the last line of a key wins, so "b" ends as "again". Lines with no
    // separator or no key are skipped, but an empty value is kept, as for "f". The repeated "b"
    // counts once in the 4.
    EXPECT_EQ(VLIBCFileGetKeys(kConf, nullptr, &hash, ":"), 4);
    EXPECT_EQ(MapOf(hash), (M{{"a", "1"}, {"b", "again"}, {"e", "x y"}, {"f", ""}}));
    VLIBCSzHashFree(hash);

    // Listed keys: the first line wins; keys already in the map stay.
    SzList *keys = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&keys, "b");
    VLIBCSzListPush(&keys, "zz");
    hash = VLIBCSzHashAlloc(512);
    VLIBCSzHashSetValue(&hash, "old", "o");
    // The 2 equals the entries in the map afterwards, "old" included, though just "b" came from
    // the file.
    EXPECT_EQ(VLIBCFileGetKeys(kConf, keys, &hash, ":"), 2);
    EXPECT_EQ(MapOf(hash), (M{{"b", "2"}, {"old", "o"}}));
    EXPECT_EQ(keys->nItem, 2);  // the caller's list is not consumed
    VLIBCSzHashFree(hash);

    // Several separator characters.
    WriteFile(kConf, "  name =  value\nport 80\n");
    hash = VLIBCSzHashAlloc(512);
    // The first character from the set ends the key, here the blank after "name", so the '=' stays
    // in the value: "=  value".
    EXPECT_EQ(VLIBCFileGetKeys(kConf, nullptr, &hash, " ="), 2);
    EXPECT_EQ(MapOf(hash), (M{{"name", "=  value"}, {"port", "80"}}));
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileGetKeys("/etc/test/missing", nullptr, &hash, "="), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileGetKeys(kConf, keys, &hash, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzHashFree(hash);
    VLIBCSzListFree(keys);
}

TEST(FileGetPair, ReadsEveryPair)
{
    WriteFile(kConf, "a=1\n b = \"2\" \n#c=3\n;d=4\nnoeq\n=5\ne=\nf=x=y\na=again");
    SzHash *hash = VLIBCSzHashAlloc(512);
    // Pairs split at the first '=', so "f" gets "x=y". An empty value is kept here, while the
    // single key reader treats it as no match. "a" appears twice, counts once and keeps its last
    // value.
    EXPECT_EQ(VLIBCFileGetPair(kConf, &hash), 4);
    EXPECT_EQ(MapOf(hash), (std::map<std::string, std::string>{{"a", "again"}, {"b", "2"}, {"e", ""}, {"f", "x=y"}}));
    EXPECT_EQ(VLIBCFileGetPair("/etc/test/missing", &hash), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileGetPair(kConf, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzHashFree(hash);
}

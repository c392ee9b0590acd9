// Line files (match, get, set, add, read) and the small file helpers.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

const char *kFile = "/etc/test/lines";

// Copies the texts in list order, so the result stays valid after the list is freed.
std::vector<std::string> Items(const SzList *list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->nItem; ++i) items.push_back(VLIBCSzListGet(list, i));
    return items;
}

// Two equal results for a path show that the file was not swapped for a new one. If stat fails,
// the check is recorded and 0 is returned from the zeroed struct.
ino_t InodeOf(const char *path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path, &st), 0);
    return st.st_ino;
}

}  // namespace

// The newline is not part of the text, so "world" matches at the end of "hello world\n". Both
// position flags together ask for the whole line. A '#' or ';' marks a comment just in the first
// column, which is why " #hello" still matches. Ignoring case uses folding that can change the
// length: the six letters of "Straße" match the seven of "STRASSE".
TEST(FileLineMatch, Cases)
{
    struct {
        const char *line, *pattern;
        int flags, result;
    } cases[] = {
        {"hello world\n", "world", 0, 1},
        {"hello world\n", "hello", FILE_MATCH_START, 1},
        {"hello world\n", "world", FILE_MATCH_START, 0},
        {"hello world\n", "world", FILE_MATCH_END, 1},
        {"hello world", "world", FILE_MATCH_END, 1},
        {"hello world\n", "hello", FILE_MATCH_END, 0},
        {"ld\n", "world", FILE_MATCH_END, 0},
        {"hello world\n", "hello world", FILE_MATCH_START | FILE_MATCH_END, 1},
        {"hello world\n", "hello", FILE_MATCH_START | FILE_MATCH_END, 0},
        {"#hello\n", "hello", 0, 0},
        {";hello\n", "hello", 0, 0},
        {" #hello\n", "hello", 0, 1},
        {"Hello\n", "hELLO", 0, 0},
        {"Hello\n", "hELLO", FILE_MATCH_CASELESS, 1},
        {"Straße 1\n", "STRASSE", FILE_MATCH_CASELESS | FILE_MATCH_START, 1},
        {"école\n", "ÉCOLE", FILE_MATCH_CASELESS | FILE_MATCH_END, 1},
        {"anything\n", "", 0, 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(VLIBCFileLineMatch(c.line, c.pattern, c.flags), c.result)
            << c.line << " / " << c.pattern << " / " << c.flags;
    }
    // A refused call returns 0 just like a line that does not match, so the code has to be checked
    // too.
    for (auto args : {std::pair<const char *, const char *>{nullptr, "a"}, {"a", nullptr}}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileLineMatch(args.first, args.second, 0), 0);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    // -1 has all bits set, so it includes the valid flags and must still be refused.
    EXPECT_EQ(VLIBCFileLineMatch("a", "a", -1), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(FileGetLine, FirstLastAndFailures)
{
    // The first line is a comment and must be passed over; the last has no newline and must still
    // be found.
    WriteFile(kFile, "#foo x\nfoo bar\nother\nfoo baz");
    char buf[16] = "old";
    // The result counts the terminator and not the newline: "foo bar" is 7 characters, so 8.
    EXPECT_EQ(VLIBCFileGetLine(kFile, "foo", buf, sizeof buf, 0), 8);
    EXPECT_STREQ(buf, "foo bar");
    EXPECT_EQ(VLIBCFileGetLine(kFile, "foo", buf, sizeof buf, FILE_MATCH_LAST), 8);
    EXPECT_STREQ(buf, "foo baz");
    // Size 8 is an exact fit, and 7 below is one byte short.
    EXPECT_EQ(VLIBCFileGetLine(kFile, "foo", buf, 8, 0), 8);

    // The marker goes back in to show that a line that does not fit leaves the buffer untouched.
    strcpy(buf, "old");
    EXPECT_EQ(VLIBCFileGetLine(kFile, "foo", buf, 7, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_STREQ(buf, "old");
    EXPECT_EQ(VLIBCFileGetLine(kFile, "zzz", buf, sizeof buf, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(VLIBCFileGetLine("/etc/test/missing", "foo", buf, sizeof buf, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    // Size 0 is refused here, even with a buffer; this reader has no counterpart to the size query
    // of the key reader.
    struct {
        const char *file, *pattern;
        char *buf;
        size_t size;
        int flags;
    } bad[] = {{nullptr, "f", buf, 16, 0},
               {kFile, nullptr, buf, 16, 0},
               {kFile, "f", nullptr, 16, 0},
               {kFile, "f", buf, 0, 0},
               {kFile, "f", buf, 16, -1}};
    for (auto &b : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileGetLine(b.file, b.pattern, b.buf, b.size, b.flags), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
}

// A line's text ends at its first NUL, for the line reader as for the key
// readers: the bytes after it count neither in the length nor in the fit.
TEST(FileGetLine, TextEndsAtTheFirstNul)
{
    // The length is passed because the text holds a NUL: 27 bytes for the first line with its
    // newline and 6 for the second.
    WriteFile(kFile, std::string("foo=\"ab\"\0junk that is long\nbar=1\n", 33));
    // Room for the 8 characters before the NUL and a terminator, but not for the 26 bytes of the
    // whole line.
    char buf[10] = "old";
    EXPECT_EQ(VLIBCFileGetLine(kFile, "foo", buf, sizeof buf, 0), 9);
    EXPECT_STREQ(buf, "foo=\"ab\"");
    char value[8];
    // The key reader strips the quotes that the line reader kept, so the result is 2 characters
    // and a terminator.
    EXPECT_EQ(VLIBCFileGetKeyValue(kFile, "foo", value, sizeof value, 0), 3);
    EXPECT_STREQ(value, "ab");
}

// A null line deletes the matching line and a text replaces it. One line changes per call, the
// first match or, with FILE_MATCH_LAST, the last. The new line ends in a newline even if the line
// it replaces had none: "#a\nb\na" becomes "#a\nb\nX\n".
TEST(FileSetLine, ReplacesOrDeletesOneLine)
{
    struct {
        const char *before, *pattern, *line;
        int flags;
        const char *after;
    } cases[] = {
        {"a 1\nb\na 2\n", "a", "X", 0, "X\nb\na 2\n"},
        {"a 1\nb\na 2\n", "a", "X", FILE_MATCH_LAST, "a 1\nb\nX\n"},
        {"a 1\nb\na 2\n", "a", nullptr, 0, "b\na 2\n"},
        {"a 1\nb\na 2\n", "a", nullptr, FILE_MATCH_LAST, "a 1\nb\n"},
        {"#a\nb\na", "a", "X", 0, "#a\nb\nX\n"},
        {"x\n0 3 * * * cmd\n", "cmd", "0 4 * * * cmd", FILE_MATCH_END, "x\n0 4 * * * cmd\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.before);
        WriteFile(kFile, c.before);
        EXPECT_EQ(VLIBCFileSetLine(kFile, c.pattern, c.line, c.flags), 1);
        EXPECT_EQ(ReadFile(kFile).value(), c.after);
    }

    // No match: 0 with 0x2000, the file untouched.
    WriteFile(kFile, "a\n");
    // Taken before the call, so that a rewrite with identical content would still show up as a new
    // inode.
    ino_t ino = InodeOf(kFile);
    EXPECT_EQ(VLIBCFileSetLine(kFile, "zzz", "X", 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(ReadFile(kFile).value(), "a\n");
    EXPECT_EQ(InodeOf(kFile), ino);
    EXPECT_EQ(ListDir("/etc/test"), std::vector<std::string>{"lines"});

    // A missing file is created with the new line; deleting from it creates nothing.
    EXPECT_EQ(VLIBCFileSetLine("/etc/test/new", "a", "a=1", 0), 1);
    EXPECT_EQ(ReadFile("/etc/test/new").value(), "a=1\n");
    VLIBCErrorStateSetCode(0);
    // There is nothing to delete, so a missing file is reported as no match and not as a failure
    // to open.
    EXPECT_EQ(VLIBCFileSetLine("/etc/test/none", "a", nullptr, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_FALSE(Exists("/etc/test/none"));

    EXPECT_EQ(VLIBCFileSetLine(nullptr, "a", "x", 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileSetLine(kFile, nullptr, "x", 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// The new line goes before the match unless FILE_INSERT_AFTER is set. Without a pattern the same
// flag chooses between the end and the start of the file. If the last line lacks a newline, one is
// added before the new line, so "a\nb" becomes "a\nb\nX\n" and not "a\nbX\n".
TEST(FileAddLine, InsertsPrependsAndAppends)
{
    struct {
        const char *before, *pattern;
        int flags;
        const char *after;
    } cases[] = {
        {"a\nb\nc\n", "b", 0, "a\nX\nb\nc\n"},
        {"a\nb\nc\n", "b", FILE_INSERT_AFTER, "a\nb\nX\nc\n"},
        {"b\na\nb\n", "b", FILE_MATCH_LAST, "b\na\nX\nb\n"},
        {"a\nb\nc\n", "c", FILE_INSERT_AFTER, "a\nb\nc\nX\n"},
        {"a\nb\nc", "c", FILE_INSERT_AFTER, "a\nb\nc\nX\n"},
        {"a\nb\n", nullptr, 0, "X\na\nb\n"},
        {"", nullptr, 0, "X\n"},
        {"a\nb\n", nullptr, FILE_INSERT_AFTER, "a\nb\nX\n"},
        {"a\nb", nullptr, FILE_INSERT_AFTER, "a\nb\nX\n"},
        {"", nullptr, FILE_INSERT_AFTER, "X\n"},
        {"#b\nb\n", "b", 0, "#b\nX\nb\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + (c.pattern ? c.pattern : "NULL"));
        WriteFile(kFile, c.before);
        EXPECT_EQ(VLIBCFileAddLine(kFile, c.pattern, "X", c.flags), 1);
        EXPECT_EQ(ReadFile(kFile).value(), c.after);
    }

    // The append without a pattern writes into the file itself.
    WriteFile(kFile, "a\n");
    ino_t ino = InodeOf(kFile);
    EXPECT_EQ(VLIBCFileAddLine(kFile, nullptr, "b", FILE_INSERT_AFTER), 1);
    EXPECT_EQ(InodeOf(kFile), ino);

    VLIBCErrorStateSetCode(0);
    // In a file that exists, a pattern without a match adds nothing; the new line is not appended
    // as a fallback.
    EXPECT_EQ(VLIBCFileAddLine(kFile, "zzz", "X", 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(ReadFile(kFile).value(), "a\nb\n");
    EXPECT_EQ(InodeOf(kFile), ino);
    EXPECT_EQ(ListDir("/etc/test"), std::vector<std::string>{"lines"});

    // A missing file is created with the line although the pattern could not match in it, and this
    // counts as 1.
    EXPECT_EQ(VLIBCFileAddLine("/etc/test/new", "zzz", "first", 0), 1);
    EXPECT_EQ(ReadFile("/etc/test/new").value(), "first\n");
    MakeDirs("/etc/test/dir");
    EXPECT_EQ(VLIBCFileAddLine("/etc/test/dir", nullptr, "X", 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    // The pairs hold the path and the new line. The pattern is null in both calls, which is
    // allowed and so is not the cause of the error.
    for (auto bad : {std::pair<const char *, const char *>{nullptr, "x"}, {kFile, nullptr}}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileAddLine(bad.first, nullptr, bad.second, 0), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(VLIBCFileAddLine(kFile, nullptr, "x", -1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// An append to a file past 4 GiB (sparse) still sees its last line lacks a
// newline: offsets are 64 bits wide in the 32-bit build too.
TEST(FileAddLine, AppendsToAFileLargerThan4GiB)
{
    const std::string big = "/tmp/big-lines";
    // The cast comes before the shift, because 5 << 30 does not fit in a 32-bit int. The size is 5
    // GiB plus 3 bytes.
    const off_t size = (off_t(5) << 30) + 3;
    {
        FILE *fp = fopen(big.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        // Seeking past the end and writing there leaves a hole, so the file takes little disk
        // space. The 4 bytes "\nend" then finish exactly at the chosen size.
        ASSERT_EQ(fseeko(fp, size - 4, SEEK_SET), 0);
        fputs("\nend", fp);
        // Closing flushes the text, which has to be in the file before the append looks at its
        // last byte.
        ASSERT_EQ(fclose(fp), 0);
    }
    EXPECT_EQ(VLIBCFileAddLine(big.c_str(), nullptr, "X", FILE_INSERT_AFTER), 1);
    FILE *fp = fopen(big.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    char tail[8] = {};
    ASSERT_EQ(fseeko(fp, size - 4, SEEK_SET), 0);
    // 7 bytes are expected from here: the 4 written above, the newline that was lacking, and
    // "X\n".
    EXPECT_EQ(fread(tail, 1, 7, fp), 7u);
    fclose(fp);
    EXPECT_EQ(std::string(tail, 7), "\nend\nX\n");
    unlink(big.c_str());
}

// An item is a piece of at most 1023 characters and not always a whole line. The 2000 characters
// come back as 1023 and then 977 with the newline. A piece without a newline is therefore either
// continued by the next item or the end of the file. Success is 0, not a count.
TEST(FileReadLines, PiecesWithNewlines)
{
    std::string longline(2000, 'x');
    WriteFile(kFile, "a\n\nb\n" + longline + "\nlast");
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(VLIBCFileReadLines(kFile, &list), 0);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a\n", "\n", "b\n", longline.substr(0, 1023),
                                                     longline.substr(1023) + "\n", "last"}));
    EXPECT_EQ(VLIBCFileReadLines("/etc/test/missing", &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileReadLines(kFile, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(list);
}

// A reader that cannot open its file names itself in the error state, not
// the shared line walk it reads through; a folder is no file to read.
TEST(FileReaders, AFileThatDoesNotOpenIsReportedAtTheReader)
{
    MakeDirs("/etc/test/folder");
    SzHash *hash = VLIBCSzHashAlloc(512);
    SzList *list = VLIBCSzListAlloc(512);
    char buf[64];
    // The lambdas give readers with different parameters one common shape. They capture the
    // buffer, map and list by reference, so these have to stay alive until the loop is done.
    struct Case {
        const char *reader;
        std::function<int(const char *)> read;
    } cases[] = {
        {"file_get_line.cpp", [&](const char *f) { return VLIBCFileGetLine(f, "x", buf, sizeof buf, 0); }},
        {"file_get_pair.cpp", [&](const char *f) { return VLIBCFileGetPair(f, &hash); }},
        {"file_get_keys.cpp", [&](const char *f) { return VLIBCFileGetKeys(f, nullptr, &hash, "="); }},
        {"file_get_section.cpp", [&](const char *f) { return VLIBCFileGetSection(f, "s", &hash); }},
        {"file_enum_section.cpp", [&](const char *f) { return VLIBCFileEnumSection(f, &list); }},
        {"file_read_lines.cpp", [&](const char *f) { return VLIBCFileReadLines(f, &list); }},
    };
    for (const Case &c : cases) {
        // On Linux a folder can be opened for reading and fails just at the first read, so it is
        // tried separately from a missing file.
        for (const char *file : {"/etc/test/missing", "/etc/test/folder"}) {
            // This clears the recorded file name as well as the code, so a name left by the
            // previous reader cannot pass the check.
            VLIBCErrorStateSetCode(0);
            EXPECT_EQ(c.read(file), -1) << c.reader << " " << file;
            EXPECT_EQ(VLIBCErrorStateCode(), 0x0900) << c.reader << " " << file;
            EXPECT_STREQ(VLIBCErrorStateFile(), c.reader) << file;
        }
    }
    VLIBCSzListFree(list);
    VLIBCSzHashFree(hash);
}

TEST(FileEnumDir, KindsAndPatterns)
{
    // The file inside "sub" is there to show that the listing does not descend into folders.
    WriteTree("/etc/test/dir", {{"file1", ""}, {"file2", ""}, {"#file3", ""}, {"sub/inner", ""}});
    MakeDirs("/etc/test/dir/subdir2");
    // Link targets are relative to the folder holding the link. A link is listed under the kind of
    // its target, so the dangling one appears in none of the results.
    ASSERT_EQ(symlink("sub", "/etc/test/dir/linkdir"), 0);
    ASSERT_EQ(symlink("file1", "/etc/test/dir/linkfile"), 0);
    ASSERT_EQ(symlink("nowhere", "/etc/test/dir/dangling"), 0);
    using V = std::vector<std::string>;
    // Flags without a kind list both kinds. Patterns follow the line rules: "#file3" counts as a
    // comment and does not match "file", but it is listed when there is no pattern. Matching at
    // the start drops "linkfile".
    struct {
        const char *pattern;
        int flags;
        V names;
    } cases[] = {
        {nullptr, 0, {"#file3", "file1", "file2", "linkdir", "linkfile", "sub", "subdir2"}},
        {nullptr, FILE_ENUM_DIR | FILE_ENUM_REG, {"#file3", "file1", "file2", "linkdir", "linkfile", "sub", "subdir2"}},
        {nullptr, FILE_ENUM_DIR, {"linkdir", "sub", "subdir2"}},
        {nullptr, FILE_ENUM_REG, {"#file3", "file1", "file2", "linkfile"}},
        {"file", FILE_ENUM_REG, {"file1", "file2", "linkfile"}},
        {"file", FILE_ENUM_REG | FILE_MATCH_START, {"file1", "file2"}},
        {"SUB", FILE_MATCH_CASELESS, {"sub", "subdir2"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.flags);
        SzList *list = VLIBCSzListAlloc(512);
        EXPECT_EQ(VLIBCFileEnumDir("/etc/test/dir", c.pattern, &list, c.flags), static_cast<int>(c.names.size()));
        V names = Items(list);
        // A folder is read in no fixed order, so the names are sorted before the comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        VLIBCSzListFree(list);
    }
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(VLIBCFileEnumDir("/etc/test/missing", nullptr, &list, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileEnumDir("/etc/test/dir", nullptr, &list, -1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileEnumDir(nullptr, nullptr, &list, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(list);
}

TEST(FileUtilities, ExistCheckDirTouch)
{
    WriteFile("/etc/test/file", "content");
    MakeDirs("/etc/test/dir");
    ASSERT_EQ(symlink("file", "/etc/test/link"), 0);
    EXPECT_EQ(VLIBCFileExist("/etc/test/file"), 1);
    EXPECT_EQ(VLIBCFileExist("/etc/test/link"), 1);
    // A folder is not a file here, while a link to a file counts as one.
    EXPECT_EQ(VLIBCFileExist("/etc/test/dir"), 0);
    EXPECT_EQ(VLIBCFileExist("/etc/test/missing"), 0);
    EXPECT_EQ(VLIBCFileExist(nullptr), 0);

    EXPECT_EQ(VLIBCFileCheckDir("/etc/test/dir"), 1);
    EXPECT_EQ(VLIBCFileCheckDir("/etc/test/file"), 0);
    EXPECT_EQ(VLIBCFileCheckDir("/etc/test/missing"), 0);
    {
        SyslogCapture log;
        // The root, a relative path and an empty one are refused as bad parameters, not merely
        // reported as no folder. The cast gives the list a single element type, which a bare
        // nullptr would prevent.
        for (const char *bad : {"/", "etc/test/dir", "", static_cast<const char *>(nullptr)}) {
            VLIBCErrorStateSetCode(0);
            EXPECT_EQ(VLIBCFileCheckDir(bad), 0);
            EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        }
        EXPECT_TRUE(log.Contains("Parameters error. [0x0D00 file_check_dir.cpp:")) << log.Joined();
    }

    // A second capture, started after the block above has ended the first.
    SyslogCapture log;
    EXPECT_EQ(VLIBCFileTouch("/etc/test/file"), 0);
    EXPECT_EQ(ReadFile("/etc/test/file").value(), "content");
    EXPECT_EQ(VLIBCFileTouch("/etc/test/new"), 0);
    EXPECT_EQ(ReadFile("/etc/test/new").value(), "");
    // The path exists but is not a file, so this fails, and the reason is looked for in the log.
    EXPECT_EQ(VLIBCFileTouch("/etc/test/dir"), -1);
    EXPECT_TRUE(log.Contains("file exist: /etc/test/dir, errno=")) << log.Joined();
    EXPECT_EQ(VLIBCFileTouch("/etc/test/missing/new"), -1);
    EXPECT_EQ(VLIBCFileTouch(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Bad parameters"));
}

TEST(FileUtilities, TempfileRemoveRenameUnlink)
{
    // A writable array, because the call puts the chosen name in place of the X characters. The
    // later calls use that name as the path.
    char name[] = "/etc/test/tmpXXXXXX";
    MakeDirs("/etc/test");
    FILE *fp = VLIBCFileTempfileOpen(name);
    ASSERT_NE(fp, nullptr);
    EXPECT_STRNE(name, "/etc/test/tmpXXXXXX");
    fputs("data", fp);
    // The caller closes the stream, which also flushes the text before it is read back.
    fclose(fp);
    EXPECT_EQ(ReadFile(name).value(), "data");

    char missing[] = "/etc/test/no/tmpXXXXXX";
    EXPECT_EQ(VLIBCFileTempfileOpen(missing), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileTempfileOpen(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    EXPECT_EQ(VLIBCFileRename(name, "/etc/test/renamed"), 0);
    EXPECT_EQ(ReadFile("/etc/test/renamed").value(), "data");
    EXPECT_EQ(VLIBCFileRename("/etc/test/missing", "/etc/test/x"), -1);
    EXPECT_EQ(VLIBCFileUnlink("/etc/test/renamed"), 0);
    EXPECT_FALSE(Exists("/etc/test/renamed"));
    // The file is already gone, and a second unlink reports that as a failure.
    EXPECT_EQ(VLIBCFileUnlink("/etc/test/renamed"), -1);
    MakeDirs("/etc/test/empty");
    // Remove also takes an empty folder.
    EXPECT_EQ(VLIBCFileRemove("/etc/test/empty"), 0);
    EXPECT_FALSE(Exists("/etc/test/empty"));
    EXPECT_EQ(VLIBCFileRemove(nullptr), -1);
}

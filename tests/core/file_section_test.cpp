// [section] files: headers, reading sections and values, listing names,
// adding, replacing, renaming and removing sections.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

// The file most tests here work on. Each writes the content it needs before its first call.
const char *kConf = "/usr/vemo/etc/test.conf";

// Besides plain sections it has a header followed by blanks, one without its closing bracket, one
// with spaces inside the brackets, and a section without pairs. The counts and name lists in the
// tests depend on these lines, so a change here changes them too.
const char *kSmb =
    "; the box's shares\n"
    "[global]\n"
    "\tworkgroup = WORKGROUP\n"
    "\tserver string = \"My Box\"\n"
    "#x=1\n"
    "[data]  \n"
    "path=/volume1/data\n"
    "[broken\n"
    "inside=1\n"
    "[empty]\n"
    "no pairs here\n"
    "[ spaced ]\n"
    "k=v\n";

using Map = std::map<std::string, std::string>;

// The caller frees the map with VLIBCSzHashFree.
SzHash *HashOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    SzHash *hash = VLIBCSzHashAlloc(512);
    for (auto &[k, v] : pairs) VLIBCSzHashSetValue(&hash, k, v);
    return hash;
}

// Copies the pairs into an ordered map, so that comparisons do not depend on the slot order of the
// hash.
Map MapOf(const SzHash *hash)
{
    Map m;
    // A slot without a key is empty and is skipped.
    for (int i = 0; i < hash->nSlots; ++i)
        if (hash->slots[i].key) m[hash->slots[i].key] = hash->slots[i].value;
    return m;
}

// What VLIBCSzHash2File writes for a section: the expected text of a
// rewritten section, in the map's own slot order.
std::string SectionText(const char *name, const SzHash *hash, const char *format = nullptr)
{
    // open_memstream allocates this buffer and leaves it to the caller to free.
    char *buf = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buf, &size);
    EXPECT_EQ(VLIBCSzHash2File(mem, name, hash, format), 0);
    // buf and size are settled only by a flush or close, so the stream is closed before the text
    // is built from them.
    fclose(mem);
    std::string text(buf, size);
    free(buf);
    return text;
}

}  // namespace

TEST(FileSectionLine, HeadersAndMatches)
{
    // The two answers are independent. "[ global]" is a header but does not match global, since
    // spaces inside the brackets count, and so does case. "[global]x" is no header and so matches
    // nothing, while blanks after the bracket do no harm.
    struct {
        const char *line;
        int header;
        const char *name;
        int match;
    } cases[] = {
        {"[global]\n", 1, "global", 1},  {"[global] \t\n", 1, "global", 1}, {"[ global]\n", 1, "global", 0},
        {"[Global]\n", 1, "global", 0},  {"[global]x\n", 0, "global", 0},   {"[globalx]\n", 1, "global", 0},
        {" [global]\n", 0, "global", 0}, {"[global\n", 0, "global", 0},     {"[]\n", 1, "", 1},
        {"[a b]", 1, "a b", 1},          {"global]\n", 0, "global", 0},     {"[glob]\n", 1, "global", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(VLIBCFileIsSectionLine(c.line, strlen(c.line)), c.header);
        EXPECT_EQ(VLIBCFileMatchSection(c.line, strlen(c.line), c.name), c.match);
    }
    // Only the given length of the line counts.
    EXPECT_EQ(VLIBCFileMatchSection("[global]x", 8, "global"), 1);
    // Seven bytes end before the closing bracket, so this is not a header although the bracket
    // follows in memory.
    EXPECT_EQ(VLIBCFileMatchSection("[global]", 7, "global"), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileMatchSection(nullptr, 0, "global"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileMatchSection("[a]", 3, nullptr), -1);
}

TEST(FileGetSection, ReadsOneSection)
{
    WriteFile(kConf, kSmb);
    // The global row also shows how a pair is read: the leading tab and the blanks around '=' are
    // dropped, and the quotes around My Box are not part of the value.
    struct {
        const char *section;
        int count;
        Map pairs;
    } cases[] = {
        // Comment lines with '=' read as pairs inside a section.
        {"global", 3, {{"workgroup", "WORKGROUP"}, {"server string", "My Box"}, {"#x", "1"}}},
        // A line beginning with '[' that is no header still ends the body.
        {"data", 1, {{"path", "/volume1/data"}}},
        {"empty", 0, {}},
        {"Global", 0, {}},
        {"missing", 0, {}},
        {" spaced ", 1, {{"k", "v"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.section);
        // A new map for each row, because reading adds to the map and the result would include
        // pairs of earlier rows.
        SzHash *hash = VLIBCSzHashAlloc(512);
        EXPECT_EQ(VLIBCFileGetSection(kConf, c.section, &hash), c.count);
        EXPECT_EQ(MapOf(hash), c.pairs);
        VLIBCSzHashFree(hash);
    }
    // Pairs are added to what the map holds.
    SzHash *hash = HashOf({{"path", "old"}, {"other", "o"}});
    // The result is the size of the map afterwards, not the number of pairs read: path is
    // overwritten, other stays, which makes 2.
    EXPECT_EQ(VLIBCFileGetSection(kConf, "data", &hash), 2);
    EXPECT_EQ(MapOf(hash), (Map{{"path", "/volume1/data"}, {"other", "o"}}));
    // A missing section is no failure. It adds nothing, and the result is again the 2 pairs
    // already held.
    EXPECT_EQ(VLIBCFileGetSection(kConf, "missing", &hash), 2);

    VLIBCErrorStateSetCode(0);
    // A missing file, unlike a missing section, is a failure.
    EXPECT_EQ(VLIBCFileGetSection("/usr/vemo/etc/missing.conf", "data", &hash), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileGetSection(kConf, nullptr, &hash), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzHashFree(hash);
}

TEST(FileGetSectionValue, ValuesAndFailures)
{
    WriteFile(kConf, kSmb);
    char buf[16];
    EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "global", "workgroup", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "WORKGROUP");
    // WORKGROUP has 9 characters, so 10 bytes is the smallest buffer that takes it with its null.
    // The first failure row below tries 9.
    EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "global", "workgroup", buf, 10), 0);
    EXPECT_STREQ(buf, "WORKGROUP");

    // The codes tell the cases apart: 0x2000 is a key missing from a section that has pairs, and
    // 0x2200 is a section that is missing or has no pairs.
    struct {
        const char *section, *key;
        size_t size;
        int code;
    } failures[] = {
        {"global", "workgroup", 9, 0x0100},  // does not fit: no cut value
        {"global", "missing", 16, 0x2000},
        {"missing", "workgroup", 16, 0x2200},
        {"empty", "no pairs here", 16, 0x2200},
    };
    for (auto &f : failures) {
        SCOPED_TRACE(f.key);
        // Put there so that the check below can see that a failed call leaves the caller's buffer
        // alone.
        strcpy(buf, "old");
        EXPECT_EQ(VLIBCFileGetSectionValue(kConf, f.section, f.key, buf, f.size), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), f.code);
        EXPECT_STREQ(buf, "old");
    }
    EXPECT_EQ(VLIBCFileGetSectionValue("/usr/vemo/etc/missing.conf", "a", "b", buf, 16), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);

    // Has to exist before the calls, so that it receives what they log.
    SyslogCapture log;
    struct {
        const char *file, *section, *key;
        char *value;
        size_t size;
        // Compared letter for letter with the log, spelling included.
        const char *logged;
    } bad[] = {
        {nullptr, "s", "k", buf, 16, "Invaild Argument (((void *)0) != szFile)=[0]"},
        {kConf, nullptr, "k", buf, 16, "Invaild Argument (((void *)0) != szSection)=[0]"},
        {kConf, "s", nullptr, buf, 16, "Invaild Argument (((void *)0) != szKey)=[0]"},
        {kConf, "s", "k", nullptr, 16, "Invaild Argument (((void *)0) != szValue)=[0]"},
        {kConf, "s", "k", buf, 0, "Invaild Argument (0 < cbValue)=[0]"},
    };
    for (auto &b : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileGetSectionValue(b.file, b.section, b.key, b.value, b.size), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        EXPECT_TRUE(log.Contains(b.logged)) << b.logged << "\n" << log.Joined();
    }
}

TEST(FileEnumSection, NamesInFileOrder)
{
    // A second [data] at the end shows that a repeated name is listed each time it occurs.
    WriteFile(kConf, std::string(kSmb) + "[data]\n");
    SzList *list = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&list, "before");
    // Five headers and the entry that was already in the list make 6, so the result is the length
    // of the list. The unclosed "[broken" is not counted.
    EXPECT_EQ(VLIBCFileEnumSection(kConf, &list), 6);
    std::vector<std::string> names;
    for (int i = 0; i < list->nItem; ++i) names.push_back(VLIBCSzListGet(list, i));
    EXPECT_EQ(names, (std::vector<std::string>{"before", "global", "data", "empty", " spaced ", "data"}));

    // Emptied because the calls add to the list; the results below would otherwise include the six
    // names.
    VLIBCSzListReset(list);
    WriteFile(kConf, "; nothing\nk=v\n");
    EXPECT_EQ(VLIBCFileEnumSection(kConf, &list), 0);

    // A header of 1024 bytes or more ends the listing with a failure; a long
    // line that is no header does not matter.
    WriteFile(kConf, "[a]\n#" + std::string(5000, 'x') + "\n[b]\n");
    EXPECT_EQ(VLIBCFileEnumSection(kConf, &list), 2);
    // One bracket, 1021 letters, the closing bracket and the newline make exactly 1024 bytes, the
    // shortest header that fails.
    WriteFile(kConf, "[a]\n[" + std::string(1021, 'x') + "]\n");
    EXPECT_EQ(VLIBCFileEnumSection(kConf, &list), -1);

    EXPECT_EQ(VLIBCFileEnumSection("/usr/vemo/etc/missing.conf", &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileEnumSection(kConf, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(list);
}

TEST(FileAddSection, AppendsInPlace)
{
    SzHash *hash = HashOf({{"path", "/volume1/new"}});
    std::string added = SectionText("new", hash);
    // The appended header must start on a line of its own. A newline is written first if the file
    // does not end in one, and an empty file counts as such, so it gets a blank first line.
    struct {
        const char *before;
        std::string after;
    } cases[] = {
        {"", "\n" + added},
        {"[a]\nx=1\n", "[a]\nx=1\n" + added},
        {"[a]\nx=1", "[a]\nx=1\n" + added},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.before);
        WriteFile(kConf, c.before);
        EXPECT_EQ(VLIBCFileAddSection(kConf, "new", hash, nullptr), 1);
        EXPECT_EQ(ReadFile(kConf).value(), c.after);
    }
    // Present: nothing written.
    EXPECT_EQ(VLIBCFileAddSection(kConf, "new", hash, nullptr), 0);
    // The loop left the file of its last row in place, which is why cases[2] is the text to
    // compare with.
    EXPECT_EQ(ReadFile(kConf).value(), cases[2].after);
    // A missing file is created.
    EXPECT_EQ(VLIBCFileAddSection("/usr/vemo/etc/fresh.conf", "new", hash, "%s=\"%s\"\n"), 1);
    // A created file starts with the same blank line as an empty one.
    EXPECT_EQ(ReadFile("/usr/vemo/etc/fresh.conf").value(), "\n" + SectionText("new", hash, "%s=\"%s\"\n"));

    // Failures write nothing.
    EXPECT_EQ(VLIBCFileAddSection(kConf, "other", hash, "%s %s\n"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileAddSection(kConf, "other", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(ReadFile(kConf).value(), cases[2].after);
    // Only the file itself is created when missing; a missing folder makes the call fail.
    EXPECT_EQ(VLIBCFileAddSection("/usr/vemo/no/dir.conf", "other", hash, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    VLIBCSzHashFree(hash);
}

TEST(FileAddSection, AFullDiskLeavesTheFileAsItWas)
{
    // The last page of the file has room for part of the section only.
    MountTmpfs("/etc/small", 64 * 1024);
    const char *file = "/etc/small/smb.conf";
    const std::string before = "[a]\nx=1\n";
    // Written before the filler, so that the file has its page while there is still room.
    WriteFile(file, before);
    {
        int fd = open("/etc/small/filler", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // Writes blocks of 4096 bytes until one fails, which leaves no free page on the file
        // system.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    // The file has 8 bytes, so about 4088 are left in its page of 4096. A value of 8192 cannot fit
    // there, and the append must fail after part of it could already be written.
    const std::string big(8192, 'v');
    SzHash *hash = HashOf({{"path", "/volume1/new"}, {"comment", big.c_str()}});
    EXPECT_EQ(VLIBCFileAddSection(file, "new", hash, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
    // Whatever part of the section reached the file must have been taken back.
    EXPECT_EQ(ReadFile(file).value(), before);

    // With room again the section is added whole.
    ASSERT_EQ(unlink("/etc/small/filler"), 0);
    EXPECT_EQ(VLIBCFileAddSection(file, "new", hash, nullptr), 1);
    // Large enough for the 8192 characters and the null, so a short result could not be blamed on
    // this buffer.
    char value[16384] = "";
    EXPECT_EQ(VLIBCFileGetSectionValue(file, "new", "comment", value, sizeof value), 0);
    EXPECT_EQ(std::string(value), big);
    VLIBCSzHashFree(hash);
}

TEST(FileSetSection, ReplacesRenamesAndRemoves)
{
    const std::string before =
        "[global]\nworkgroup=W\n"
        "[share]\npath=/old\n\n; keep me\nbrowseable=no\n"
        "[other]\nk=v\n";
    // The old section has path and browseable. The new map shares only path with it, so an old
    // pair that was merged and not dropped would show.
    SzHash *hash = HashOf({{"path", "/new"}, {"comment", "c"}});

    // The pairs and blank lines of the section go, its comments follow the new pairs.
    WriteFile(kConf, before);
    EXPECT_EQ(VLIBCFileSetSection(kConf, "share", nullptr, hash, nullptr), 1);
    EXPECT_EQ(ReadFile(kConf).value(),
              "[global]\nworkgroup=W\n" + SectionText("share", hash) + "; keep me\n[other]\nk=v\n");

    // A new name takes the old place.
    WriteFile(kConf, before);
    // The third argument is the new name. The null passed in the other calls keeps the old one.
    EXPECT_EQ(VLIBCFileSetSection(kConf, "share", "renamed", hash, nullptr), 1);
    EXPECT_EQ(ReadFile(kConf).value(),
              "[global]\nworkgroup=W\n" + SectionText("renamed", hash) + "; keep me\n[other]\nk=v\n");

    // Every section of the name is replaced.
    WriteFile(kConf, "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n");
    EXPECT_EQ(VLIBCFileSetSection(kConf, "s", nullptr, hash, nullptr), 1);
    // The untouched [t] stays between the two, and each [s] header receives the full new set of
    // pairs.
    EXPECT_EQ(ReadFile(kConf).value(), SectionText("s", hash) + "[t]\nb=2\n" + SectionText("s", hash));

    // Remove: header and pairs go, comments stay.
    WriteFile(kConf, before);
    EXPECT_EQ(VLIBCFileRemoveSection(kConf, "share"), 1);
    EXPECT_EQ(ReadFile(kConf).value(), "[global]\nworkgroup=W\n; keep me\n[other]\nk=v\n");

    // No such section: 0 with 0x2000, content unchanged.
    WriteFile(kConf, before);
    VLIBCErrorStateSetCode(0);
    // Section names are compared with case, so Share does not find [share].
    EXPECT_EQ(VLIBCFileSetSection(kConf, "Share", nullptr, hash, nullptr), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(VLIBCFileRemoveSection(kConf, "missing"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(ReadFile(kConf).value(), before);

    // A null map is refused by this call. Removal has its own function, so a map lost by mistake
    // cannot delete a section.
    EXPECT_EQ(VLIBCFileSetSection(kConf, "share", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileModifySection(nullptr, "share", nullptr, hash, 1, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCFileRemoveSection("/usr/vemo/etc/missing.conf", "share"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    // Unlike VLIBCFileAddSection, these calls do not create a missing file.
    EXPECT_FALSE(Exists("/usr/vemo/etc/missing.conf"));
    // A bad pair format fails the rewrite; the file stays.
    EXPECT_EQ(VLIBCFileSetSection(kConf, "share", nullptr, hash, "%s\n"), -1);
    EXPECT_EQ(ReadFile(kConf).value(), before);
    // The failed rewrite had begun a temporary, which must be gone as well.
    EXPECT_EQ(ListDir("/usr/vemo/etc"), std::vector<std::string>{"test.conf"});
    VLIBCSzHashFree(hash);
}

TEST(FileSetSectionValue, SetsOneKeyOfAnExistingSection)
{
    WriteFile(kConf, "[s]\na=1\n; note\n\nb=2\n[t]\nc=3\n");
    // Success is 0 here. The whole section is written anew in the given format, so the untouched
    // pair a=1 also comes out as a="1"; the blank line goes and the comment moves behind the
    // pairs.
    EXPECT_EQ(VLIBCFileSetSectionValue(kConf, "s", "b", "5", "%s=\"%s\"\n"), 0);
    // Holds the complete section after the change, because the old pairs are kept and only b is
    // replaced.
    SzHash *expected = HashOf({{"a", "1"}, {"b", "5"}});
    EXPECT_EQ(ReadFile(kConf).value(), SectionText("s", expected, "%s=\"%s\"\n") + "; note\n[t]\nc=3\n");
    VLIBCSzHashFree(expected);

    // A section that is missing or has no pairs is not touched.
    const std::string before = ReadFile(kConf).value() + "[empty]\n";
    WriteFile(kConf, before);
    // The call changes sections that already have pairs. It neither adds a missing section nor
    // gives an empty one its first pair.
    for (const char *section : {"missing", "empty"}) {
        EXPECT_EQ(VLIBCFileSetSectionValue(kConf, section, "k", "v", "%s=%s\n"), -1);
        EXPECT_EQ(ReadFile(kConf).value(), before);
    }

    SyslogCapture log;
    // The format has no default here, while VLIBCFileSetSection accepts null for it.
    EXPECT_EQ(VLIBCFileSetSectionValue(kConf, "s", "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != szFormat)=[0]")) << log.Joined();
    EXPECT_EQ(VLIBCFileSetSectionValue(kConf, "s", "k", nullptr, "%s=%s\n"), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szValue)=[0]")) << log.Joined();
}

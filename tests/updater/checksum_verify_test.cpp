// The checksum-file verifier over real small files, with the cksum stand-in
// tool installed at /usr/bin/cksum, and the stand-in tool's CRC itself.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "vlibc_error.h"

using vemo::test::Exists;
using vemo::test::WriteFile;

namespace {

const char kDir[] = "/tmp/ckdir";

void InstallCksum()
{
    std::string built = vemo::test::BinaryDir() + "/tools/standin-cksum";
    ASSERT_TRUE(Exists(built)) << built << " is not built";
    std::filesystem::copy_file(built, VEMO_CHECKSUM_TOOL, std::filesystem::copy_options::overwrite_existing);
    chmod(VEMO_CHECKSUM_TOOL, 0755);
}

struct ToolRun {
    int status;
    std::string out;
};

ToolRun Cksum(const std::vector<std::string> &args, const std::string *input = nullptr, bool withStderr = false)
{
    std::vector<std::string> argv = {VEMO_CHECKSUM_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun r;
    vemo::RunOptions opt;
    opt.output = &r.out;
    opt.input = input;
    opt.merge_stderr = withStderr;
    r.status = vemo::RunCommand(argv, opt);
    return r;
}

std::string Bytes0To99()
{
    std::string s;
    for (int i = 0; i < 100; i++) s += static_cast<char>(i);
    return s;
}

// The files of a boot partition in miniature: regular files, an empty one,
// a link, a fifo and two device nodes.
void MakeFixture()
{
    vemo::test::RemoveTree(kDir);
    WriteFile(std::string(kDir) + "/data", Bytes0To99());
    WriteFile(std::string(kDir) + "/ab", "AB");
    WriteFile(std::string(kDir) + "/abcde", "abcde");
    WriteFile(std::string(kDir) + "/xyz", "xyz");
    WriteFile(std::string(kDir) + "/empty", "");
    vemo::test::MakeDirs(std::string(kDir) + "/subdir");
    ASSERT_EQ(symlink("data", (std::string(kDir) + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((std::string(kDir) + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mknod((std::string(kDir) + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((std::string(kDir) + "/blk").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
}

// Entry lines of the fixture; the checksums are the stand-in tool's (checked
// against known values below).
const char kData[] = "1489580789 100 data 110 46\n";  // bytes 10..13
const char kAb[] = "812207111 2 ab 2 131\n";          // offset 0, two bytes
const char kEmpty[] = "0 0 empty 5 2767\n";
const char kLink[] = "0 4 link 14 10\n";  // link text "data", offset 10
const char kFifo[] = "0 0 fifo 77 1824\n";
const char kNull[] = "0 0 null 3 1814\n";
const char kBlk[] = "0 0 blk 9 2552\n";
// sizes 106, positions 220, samples 9144
const std::string kEntries = std::string(kData) + kAb + kEmpty + kLink + kFifo + kNull + kBlk;
const std::string kTotals = "#Vemocksum 106 220 9144\n";

}  // namespace

TEST(ChecksumVerify, ListsAgainstFiles)
{
    InstallCksum();
    MakeFixture();
    const struct {
        const char *name;
        std::string list;
        int loose, strict;  // results of the non-strict and the strict check
    } cases[] = {
        {"good with totals", kEntries + kTotals, 0, 0},
        {"good without totals", kEntries, 0, 0x3800},
        {"blank after the hash", kEntries + "#  Vemocksum\t106 220 9144\n", 0, 0},
        {"entries after the totals are not read", kEntries + kTotals + "bad line\n", 0, 0},
        // Sums past 2^31 compare as 32-bit words, printed signed or unsigned.
        {"large totals unsigned",
         "0 4 link 2000000004 2000000000\n0 4 link 2000000004 2000000000\n"
         "#Vemocksum 8 4000000008 4000000000\n",
         0, 0},
        {"large totals signed",
         "0 4 link 2000000004 2000000000\n0 4 link 2000000004 2000000000\n"
         "#Vemocksum 8 -294967288 -294967296\n",
         0, 0},
        {"fields separated by tabs", "812207111\t2\tab\t 2\t131\n", 0, 0x3800},
        {"sample at the last byte", "1489580789 100 data 199 386\n", 0, 0x3800},  // bytes 95..98
        {"wrong size", "1489580789 101 data 110 46\n", 0x3800, 0x3800},
        {"size text not the tool's", "1489580789 0100 data 110 46\n", 0x3800, 0x3800},
        {"wrong checksum", "1489580788 100 data 110 46\n", 0x3800, 0x3800},
        {"wrong sample sum", "1489580789 100 data 110 47\n", 0x3800, 0x3800},
        {"number field not a number", "1489580789 100 data 110 4x\n", 0x3800, 0x3800},
        {"sample offset negative", "1489580789 100 data 50 46\n", 0x3200, 0x3200},
        {"sample beyond the end", "1489580789 100 data 400 0\n", 0x0A00, 0x0A00},
        {"fifo listed with a size", "0 1 fifo 77 1824\n", 0x3800, 0x3800},
        {"char device as a block device", "0 0 null 3 2552\n", 0x3800, 0x3800},
        {"missing file", kEntries + "1 1 gone 2 0\n" + kTotals, 0x2700, 0x2700},
        {"checksum tool fails", "0 0 subdir 5 0\n", 0x8100, 0x8100},
        {"four fields", "812207111 2 ab 2\n", 0x3800, 0x3800},
        {"empty line after entries", kEntries + "\n" + kTotals, 0x3800, 0x3800},
        {"totals before any entry", "#Vemocksum 0 0 0\n" + kEntries, 0x3800, 0x3800},
        {"comment line", "# files of the boot partition\n" + kEntries, 0x3800, 0x3800},
        {"totals word misspelt", kEntries + "#VemoCksum 106 220 9144\n", 0x3800, 0x3800},
        {"totals word run on", kEntries + "#Vemocksum106 220 9144\n", 0x3800, 0x3800},
        {"totals short of a number", kEntries + "#Vemocksum 106 220\n", 0x3800, 0x3800},
        {"totals size sum off", kEntries + "#Vemocksum 107 220 9144\n", 0x3800, 0x3800},
        {"totals position sum off", kEntries + "#Vemocksum 106 221 9144\n", 0x3800, 0x3800},
        {"totals sample sum off", kEntries + "#Vemocksum 106 220 9145\n", 0x3800, 0x3800},
        {"empty list", "", 0x3800, 0x3800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(std::string(kDir) + "/" VEMO_CHECKSUM_FILE, c.list);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOChecksumVerify(kDir, 0), c.loose);
        EXPECT_EQ(VEMOChecksumVerifyDir(kDir), c.loose);
        EXPECT_EQ(VEMOChecksumVerify(kDir, 1), c.strict);
        EXPECT_EQ(VLIBCErrorStateCode(), 0);  // results are returned, not set
    }
    // The tool line never goes through a file of a fixed name.
    EXPECT_FALSE(Exists("/tmp/cksum.tmp"));
}

TEST(ChecksumVerify, DirectoryArgument)
{
    InstallCksum();
    MakeFixture();
    EXPECT_EQ(VEMOChecksumVerifyDir(nullptr), 0x3100);
    EXPECT_EQ(VEMOChecksumVerifyDir(""), 0x3100);
    EXPECT_EQ(VEMOChecksumVerify(nullptr, 0), 0x3100);
    EXPECT_EQ(VEMOChecksumVerifyDir(kDir), 0x0900);  // no checksum.vemo

    WriteFile(std::string(kDir) + "/" VEMO_CHECKSUM_FILE, kEntries + kTotals);
    // A relative directory: the tool (which starts in "/") still finds the files.
    ASSERT_EQ(chdir("/tmp"), 0);
    EXPECT_EQ(VEMOChecksumVerifyDir("ckdir"), 0);
    EXPECT_EQ(VEMOChecksumVerifyDir("/tmp/ckdir/"), 0);

    // A list path over 255 characters is refused rather than cut.
    std::string deep = "/tmp/" + std::string(236, 'd');  // 255 with "/checksum.vemo"
    vemo::test::MakeDirs(deep);
    WriteFile(deep + "/" VEMO_CHECKSUM_FILE, kAb);
    WriteFile(deep + "/ab", "AB");
    EXPECT_EQ(VEMOChecksumVerifyDir(deep.c_str()), 0);
    deep += "/e";
    vemo::test::MakeDirs(deep);
    WriteFile(deep + "/" VEMO_CHECKSUM_FILE, kAb);
    WriteFile(deep + "/ab", "AB");
    EXPECT_EQ(VEMOChecksumVerifyDir(deep.c_str()), 0x0900);

    // Without the tool every regular file fails.
    WriteFile(std::string(kDir) + "/" VEMO_CHECKSUM_FILE, kAb);
    EXPECT_EQ(VEMOChecksumVerifyDir(kDir), 0);
    unlink(VEMO_CHECKSUM_TOOL);
    EXPECT_EQ(VEMOChecksumVerifyDir(kDir), 0x8100);
}

TEST(ChecksumFileProbe, SampleOfEachKind)
{
    MakeFixture();
    const struct {
        const char *name;
        int position;
        int rc, sum;
        size_t size;
        int positionOut;
    } cases[] = {
        {"data", 110, 0, 10 + 11 + 12 + 13, 100, 10},
        {"data", 100, 0, 0 + 1 + 2 + 3, 100, 0},
        {"data", 196, 0, 96 + 97 + 98 + 99, 100, 96},  // the last four bytes
        {"data", 197, 0, 93 + 94 + 95 + 96, 100, 93},  // too near the end: four back
        {"data", 199, 0, 95 + 96 + 97 + 98, 100, 95},
        {"data", 50, 0x3200, 0, 0, 0},
        {"data", 300, 0x0A00, 0, 0, 0},  // nothing there to read
        {"ab", 2, 0, 'A' + 'B', 2, 0},
        {"abcde", 7, 0, 'b' + 'c' + 'd' + 'e', 5, 1},  // offset 2 moves to size - 4
        {"xyz", 5, 0, 'x' + 'y' + 'z', 3, 0},          // fewer than four bytes
        {"empty", 12345, 0, 2767, 0, 0},
        {"link", 14, 0, 10, 4, 10},
        {"link", 3, 0x3200, 0, 0, 0},
        {"fifo", 9, 0, 1824, 0, 51},
        {"null", 9, 0, 1814, 0, 130},
        {"blk", 9, 0, 2552, 0, 117},
        {"gone", 9, 0x2700, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        int position = c.position, sum = -1;
        size_t size = 999;
        std::string path = std::string(kDir) + "/" + c.name;
        ASSERT_EQ(VEMOChecksumFileProbe(path.c_str(), &position, &sum, &size), c.rc);
        if (c.rc != 0) continue;
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(position, c.positionOut);
    }

    // A negative position picks an offset at random; the sum is that of
    // the bytes there (byte i holds i).
    for (int i = 0; i < 50; i++) {
        int position = -1, sum = -1;
        size_t size = 0;
        ASSERT_EQ(VEMOChecksumFileProbe("/tmp/ckdir/data", &position, &sum, &size), 0);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 96);
        EXPECT_EQ(sum, 4 * position + 6);
    }

    int position = 0, sum = 0;
    size_t size = 0;
    EXPECT_EQ(VEMOChecksumFileProbe(nullptr, &position, &sum, &size), 0x0D00);
    EXPECT_EQ(VEMOChecksumFileProbe("/tmp/ckdir/ab", nullptr, &sum, &size), 0x0D00);
}

TEST(ChecksumCompareCksum, AgainstTheLastToolLine)
{
    InstallCksum();
    MakeFixture();
    EXPECT_EQ(VEMOChecksumCompareCksum("812207111", "2"), 0x0900);  // no tool line yet
    WriteFile(std::string(kDir) + "/" VEMO_CHECKSUM_FILE, kAb);
    ASSERT_EQ(VEMOChecksumVerifyDir(kDir), 0);
    EXPECT_EQ(VEMOChecksumCompareCksum("812207111", "2"), 0);
    EXPECT_EQ(VEMOChecksumCompareCksum("812207111", "02"), 0x3800);
    EXPECT_EQ(VEMOChecksumCompareCksum("81220711", "2"), 0x3800);
    EXPECT_EQ(VEMOChecksumCompareCksum("812207111", ""), 0x3800);
    EXPECT_EQ(VEMOChecksumCompareCksum(nullptr, "2"), 0x0D00);

    WriteFile(std::string(kDir) + "/" VEMO_CHECKSUM_FILE, kLink);
    ASSERT_EQ(VEMOChecksumVerifyDir(kDir), 0);
    EXPECT_EQ(VEMOChecksumCompareCksum("0", "4"), 0);
}

TEST(CksumStandin, Crc32OfKnownVectors)
{
    InstallCksum();
    // The CRC-32 of ISO/IEC 8802-3 as zlib's crc32 computes it: the check
    // value of "123456789" is 0xCBF43926, with no length fed into it (the
    // POSIX cksum algorithm would give 930766865).
    std::string chunked;
    for (int i = 0; i < 200000; i++) chunked += static_cast<char>(i % 251);
    const struct {
        std::string input;
        const char *line;
    } cases[] = {
        {"", "0 0\n"},
        {"a", "3904355907 1\n"},
        {"123456789", "3421780262 9\n"},
        {"The quick brown fox jumps over the lazy dog", "1095738169 43\n"},
        {Bytes0To99(), "1489580789 100\n"},
        {chunked, "2806366533 200000\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ToolRun r = Cksum({"-o", "3"}, &c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.line);
        // The same by absolute path: the name follows.
        WriteFile("/tmp/vector", c.input);
        r = Cksum({"-o", "3", "/tmp/vector"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(c.line, strlen(c.line) - 1) + " /tmp/vector\n");
    }
}

TEST(CksumStandin, FilesErrorsAndOptions)
{
    InstallCksum();
    WriteFile("/tmp/one", "123456789");
    WriteFile("/tmp/two", "a");
    ToolRun r = Cksum({"-o3", "/tmp/one", "/tmp/two"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3421780262 9 /tmp/one\n3904355907 1 /tmp/two\n");

    // An unreadable file is reported and the others are still summed.
    r = Cksum({"-o", "3", "/tmp/gone", "/tmp/two"}, nullptr, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cksum: /tmp/gone: No such file or directory\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3904355907 1 /tmp/two\n"), std::string::npos) << r.out;

    vemo::test::MakeDirs("/tmp/adir");
    EXPECT_EQ(Cksum({"-o", "3", "/tmp/adir"}).status, 1);

    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"/tmp/one"}, {"-o", "1", "/tmp/one"}, {"-x", "/tmp/one"}}) {
        r = Cksum(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
    }
}

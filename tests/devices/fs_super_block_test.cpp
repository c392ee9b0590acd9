// File-system types read from super blocks of image files.
#include <string>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_fs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// An image of `size` zero bytes with `text` placed at `offset`.
void WriteImage(const std::string &path, size_t size, size_t offset, const std::string &text)
{
    // The offset must not exceed the size, or replace() throws. Text that runs past the end would
    // make the image longer than asked.
    std::string data(size, '\0');
    data.replace(offset, text.size(), text);
    WriteFile(path, data);
}

}  // namespace

TEST(FSSuperBlock, ExtAndHfsImages)
{
    ASSERT_EQ(vemo::RunCommand({"mkfs.ext3", "-q", "-F", "/tmp/e3.img", "8M"}), 0);
    ASSERT_EQ(vemo::RunCommand({"mkfs.ext4", "-q", "-F", "/tmp/e4.img", "8M"}), 0);
    // An HFS+ volume header starts at byte 1024 with its two-letter signature, "H+" or "HX" for
    // the case-sensitive variant. Nothing else in the image is filled in, so the signature alone
    // decides.
    WriteImage("/tmp/hfsplus.img", 8192, 1024, "H+");
    WriteImage("/tmp/hfsx.img", 8192, 1024, "HX");
    WriteImage("/tmp/zero.img", 8192, 0, "");

    struct Case {
        const char *path;
        int type;
        int code;  // error code for -1
    } cases[] = {
        {"/tmp/e3.img", FS_TYPE_EXT3, 0},
        {"/tmp/e4.img", FS_TYPE_EXT4, 0},
        {"/tmp/hfsplus.img", FS_TYPE_HFSPLUS, 0},
        {"/tmp/hfsx.img", FS_TYPE_HFSPLUS, 0},
        {"/tmp/zero.img", -1, VLIBERR_NOT_SUPPORTED},
        {"/tmp/missing.img", -1, VLIBERR_OPEN},
    };
    for (const Case &c : cases) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(fs_super_block_type_get(c.path), c.type) << c.path;
        // The error code is compared for failures only; the 0 in the other rows is never looked
        // at.
        if (c.type < 0) {
            EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.path;
        }
    }
    // ext is what fs_get_ext_type reports; HFS+ is not ext.
    EXPECT_EQ(fs_get_ext_type("/tmp/e4.img"), FS_TYPE_EXT4);
    EXPECT_EQ(fs_get_ext_type("/tmp/e3.img"), FS_TYPE_EXT3);
    EXPECT_EQ(fs_get_ext_type("/tmp/hfsplus.img"), -1);
}

TEST(FSSuperBlock, ShortImageAndMissingArgument)
{
    // Leaves 76 bytes after offset 1024, too few for a super block. That is a read error, unlike
    // the full-sized zero image, which reads well but has no known signature.
    WriteImage("/tmp/short.img", 1100, 0, "");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_super_block_type_get("/tmp/short.img"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_super_block_type_get(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szDevPath)=[0]"));
}

TEST(FSRs2Fs, TagInTheReiserfsMagicField)
{
    // The sector reader takes device names under /dev.
    WriteImage("/dev/rs2fs", 70000, 65588, "VeMoRs2Fs-and-more");
    // 65588 is 65536 + 52: the reiserfs super block starts at 64 KiB and its magic lies 52 bytes
    // in.
    WriteImage("/dev/reiser", 70000, 65588, "ReIsEr2Fs");
    // One character short of the nine-character tag, so the comparison meets a zero byte and
    // fails.
    WriteImage("/dev/cut", 70000, 65588, "VeMoRs2F");
    // Ends long before the field. A short, missing or null device gives 0, the same answer as a
    // device without the tag.
    WriteImage("/dev/tiny", 4096, 0, "");
    EXPECT_EQ(fs_rs2fs_check("/dev/rs2fs"), 1);
    EXPECT_EQ(fs_rs2fs_check("rs2fs"), 1);
    EXPECT_EQ(fs_rs2fs_check("/dev/reiser"), 0);
    EXPECT_EQ(fs_rs2fs_check("/dev/cut"), 0);
    EXPECT_EQ(fs_rs2fs_check("/dev/tiny"), 0);
    EXPECT_EQ(fs_rs2fs_check("/dev/missing"), 0);
    EXPECT_EQ(fs_rs2fs_check(nullptr), 0);
}

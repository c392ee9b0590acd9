// The emulated file-system kinds: a path takes the kind of the deepest
// listed mount point it is at or below, and its magic with it.
#include <sys/vfs.h>

#include <string>

#include "platform/fs_magic.h"
#include "testkit.h"

using namespace vemo::test;
using vemo::platform::FsEmulatedType;
using vemo::platform::FsMagicGet;
using vemo::platform::kFsTypesFile;

TEST(FsMagic, APathTakesTheKindOfTheDeepestMountPointItIsUnder)
{
    MakeDirs("/volumeUSB1/usbshare1/sub");
    MakeDirs("/volumeUSB10");
    WriteFile(kFsTypesFile, "/volumeUSB1 vfat\n/volumeUSB1/usbshare1/ hfsplus\nbad line\nrelative ntfs\n");
    struct Case {
        const char *path;
        const char *type;
    } cases[] = {
        {"/volumeUSB1", "vfat"},
        {"/volumeUSB1/other", "vfat"},  // need not exist
        {"/volumeUSB1/usbshare1", "hfsplus"},
        {"/volumeUSB1/usbshare1/sub", "hfsplus"},
        {"/volumeUSB10", ""},  // a name that only starts with a listed one
        {"/volume1", ""},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(FsEmulatedType(c.path), c.type) << c.path;

    unsigned long long magic = 0;
    ASSERT_EQ(FsMagicGet("/volumeUSB1/usbshare1/sub", &magic), 0);
    EXPECT_EQ(magic, 0x482BULL);
    struct statfs st;
    ASSERT_EQ(statfs("/volumeUSB10", &st), 0);
    ASSERT_EQ(FsMagicGet("/volumeUSB10", &magic), 0);
    EXPECT_EQ(magic, static_cast<unsigned long long>(st.f_type));
    EXPECT_EQ(FsMagicGet("/volumeUSB1/missing", &magic), -1);
}

TEST(FsMagic, WithoutTheFileEveryPathHasItsOwnKind)
{
    RemoveTree(kFsTypesFile);
    MakeDirs("/volumeUSB1");
    EXPECT_EQ(FsEmulatedType("/volumeUSB1"), "");
    struct statfs st;
    unsigned long long magic = 0;
    ASSERT_EQ(statfs("/volumeUSB1", &st), 0);
    ASSERT_EQ(FsMagicGet("/volumeUSB1", &magic), 0);
    EXPECT_EQ(magic, static_cast<unsigned long long>(st.f_type));
}

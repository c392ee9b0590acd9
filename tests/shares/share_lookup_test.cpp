// Share reads through the lock and the database: by name, by kind, by path,
// volume roots and folder states.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;
using namespace shares_test;

// Writes the accounts and an smb.conf to disk, then reads the shares back through the public calls
// and checks return value, error code and text together. Fixture gives the tests one common set of
// shares, and Enum turns an enumeration into a list of names that can be compared. Record pointers
// start null, are handed from call to call and are freed once at the end, so the tests also cover
// reuse of the block. The folder-state test needs no shares and works on real paths instead.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Paths and encryption values set the six sections apart. usbsub lies inside the folder of
// usbshare1, so a path below it belongs to two shares at once, and despite its USB path the kind
// tests expect it among the plain shares.
void Fixture()
{
    WriteAccounts();
    WriteSmbConf(Section("Plain", "/volume1/plain") +
                 Section("enc_locked", "/volume1/enc_locked", "\tencryption=show\n") +
                 Section("enc_open", "/volume2/enc_open", "\tencryption=yes\n") +
                 Section("usbshare1", "/volumeUSB1/usbshare1-1") + Section("usbsub", "/volumeUSB1/usbshare1-1/sub") +
                 Section("satashare1", "/volumeSATA1/satashare1"));
}

// Starts from a list that already holds one entry, so the caller's names must survive and the new
// ones must follow them. The list goes in by address and may be replaced, so it is read through
// the same variable after the call.
std::vector<std::string> Enum(int mask, int *pCount)
{
    SzList *list = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&list, "kept");
    *pCount = VEMOShareEnum(&list, mask);
    std::vector<std::string> names;
    for (int i = 1; i < list->nItem; ++i) names.push_back(VLIBCSzListGet(list, i));
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "kept");
    VLIBCSzListFree(list);
    return names;
}

}  // namespace

TEST(ShareLookup, GetInAnyCaseIntoTheCallersBlock)
{
    Fixture();
    VEMOSHARE *p = nullptr;
    ASSERT_EQ(VEMOShareGet("PLAIN", &p), 0);
    EXPECT_STREQ(p->szName, "Plain");
    EXPECT_STREQ(p->szPath, "/volume1/plain");
    // A block already there is reused or grown.
    ASSERT_EQ(VEMOShareGet("usbsub", &p), 0);
    EXPECT_STREQ(p->szPath, "/volumeUSB1/usbshare1-1/sub");
    // This path is longer than the first one, so the block must have kept enough room for it.
    EXPECT_GE(p->cbAlloc, p->cbUsed);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareGet("nosuch", &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    // The error state still holds the code of the failed lookup, so this call has to replace it
    // with its own.
    EXPECT_EQ(VEMOShareGet(nullptr, &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // A failed lookup leaves the block with the caller, so it still has to be freed here.
    VEMOShareFree(p);

    // Sixteen bytes hold 15 characters and the terminator, while the full path has 17 characters,
    // so the last two are cut and the call still succeeds.
    char path[16];
    ASSERT_EQ(VEMOSharePathGet("enc_open", path, sizeof path), 0);
    EXPECT_STREQ(path, "/volume2/enc_op");  // truncated to the buffer
    EXPECT_EQ(VEMOSharePathGet("nosuch", path, sizeof path), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    EXPECT_EQ(VEMOSharePathGet("Plain", path, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ShareLookup, EnumerationByKind)
{
    Fixture();
    // Masks combine by bits: 0x207 is 0x1, 0x2, 0x4 and 0x200, so enc_locked (0x100) is missing
    // from its names. 776 is 0x308, which has both encrypted bits set beside 0x8 and still gives
    // nothing. The names are compared in order, upper and lower case sorted together.
    struct Case {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {0x1, {"Plain", "usbsub"}},
        {0x2, {"usbshare1"}},
        {0x4, {"satashare1"}},
        {0x100, {"enc_locked"}},
        {0x200, {"enc_open"}},
        {0x207, {"enc_open", "Plain", "satashare1", "usbshare1", "usbsub"}},
        {0x307, {"enc_locked", "enc_open", "Plain", "satashare1", "usbshare1", "usbsub"}},
        {0, {}},
        {776, {}},
    };
    for (const Case &c : cases) {
        // Neither a count nor the failure value -1, so a result that was never stored shows up.
        int count = -2;
        EXPECT_EQ(Enum(c.mask, &count), c.names) << std::hex << c.mask;
        EXPECT_EQ(count, static_cast<int>(c.names.size())) << std::hex << c.mask;
    }
    EXPECT_EQ(VEMOShareEnum(nullptr, 1), -1);
}

TEST(ShareLookup, OnlyEncryptedSharesGiveNoPlainOnes)
{
    WriteAccounts();
    // The share carries an encryption key, and that alone keeps it out of the plain kind, even
    // with the value "no". Finding nothing is a count of 0, not a failure.
    WriteSmbConf(Section("secret", "/volume1/secret", "\tencryption=no\n"));
    int count = -2;
    EXPECT_TRUE(Enum(0x1, &count).empty());
    EXPECT_EQ(count, 0);
}

TEST(ShareLookup, ShareOfAPathAndVolumeRoots)
{
    Fixture();
    VEMOSHARE *p = nullptr;
    ASSERT_EQ(VEMOShareGetByAttrStr("/volumeUSB1/usbshare1-1/sub/file", VEMO_SHARE_ATTR_PATH, &p), 0);
    EXPECT_STREQ(p->szName, "usbshare1");  // the first in key order that holds it
    ASSERT_EQ(VEMOShareGetByAttrStr("/volume1/plain/2020", VEMO_SHARE_ATTR_PATH, &p), 0);
    EXPECT_STREQ(p->szName, "Plain");
    // The path begins with the text of Plain's path but names another folder, so a match must end
    // at a slash or at the end of the path.
    EXPECT_EQ(VEMOShareGetByAttrStr("/volume1/plain2", VEMO_SHARE_ATTR_PATH, &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    EXPECT_EQ(VEMOShareGetByAttrStr(nullptr, VEMO_SHARE_ATTR_PATH, &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMOShareFree(p);

    // An internal volume's root is one component, an external one's is two. On USB, "usbshare" and
    // "usbshare1-1" are accepted as the second component, but "usbshare1" without a partition
    // suffix is not.
    struct Case {
        const char *path;
        const char *root;
    } cases[] = {{"/volume1/public", "/volume1"},
                 {"/volumeUSB1/usbshare1-1/dir", "/volumeUSB1/usbshare1-1"},
                 {"/volumeUSB2/usbshare/dir", "/volumeUSB2/usbshare"},
                 {"/volumeUSB1/usbshare1/dir", nullptr},
                 {"/volumeSATA2/satashare1-2/x", "/volumeSATA2/satashare1-2"},
                 {"/tmp", nullptr},
                 {"/volume1abc/x", nullptr}};
    for (const Case &c : cases) {
        char root[64] = "";
        VLIBCErrorStateSetCode(0);
        int ret = VEMOShareNamePathGet(c.path, root, sizeof root);
        if (c.root) {
            EXPECT_EQ(ret, 0) << c.path;
            EXPECT_STREQ(root, c.root) << c.path;
        } else {
            EXPECT_EQ(ret, -1) << c.path;
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_VOLUME) << c.path;
        }
    }
    // Room for five characters and the terminator, so "/volume12" is cut to "/volu".
    char small[6];
    ASSERT_EQ(VEMOShareNamePathGet("/volume12/x", small, sizeof small), 0);
    EXPECT_STREQ(small, "/volu");
    EXPECT_EQ(VEMOShareNamePathGet("/volume1", small, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ShareLookup, FolderState)
{
    MakeDirs("/volume1/dir");
    WriteFile("/volume1/file", "x");
    ASSERT_EQ(symlink("/volume1/dir", "/volume1/link"), 0);
    // A link to a folder counts as a folder. A file and a missing name both give 0, while the
    // root, a relative path, an empty path and null are refused with -1.
    struct Case {
        const char *path;
        int state;
    } cases[] = {{"/volume1/dir", 1},
                 {"/volume1/link", 1},
                 {"/volume1/file", 0},
                 {"/volume1/none", 0},
                 {"/", -1},
                 {"volume1/dir", -1},
                 {"", -1}};
    for (const Case &c : cases) EXPECT_EQ(VEMOShareCheckFolderState(c.path), c.state) << c.path;
    EXPECT_EQ(VEMOShareCheckFolderState(nullptr), -1);
}

TEST(ShareLookup, AWriterHoldingTheLockTooLongFailsEveryRead)
{
    Fixture();
    // Another process must own the exclusive lock before the first read starts, otherwise the read
    // would simply succeed.
    BackgroundChild writer([] { return VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 0); });
    ASSERT_TRUE(writer.Ready());
    VEMOSHARE *p = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareGet("Plain", &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(VEMOShareEnum(&list, 0x307), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    VLIBCSzListFree(list);
    writer.Stop();
    // The same pointer works again once the writer is gone, so a timeout leaves nothing behind
    // that blocks later reads.
    EXPECT_EQ(VEMOShareGet("Plain", &p), 0);
    VEMOShareFree(p);
}

// Native attributes and the resource fork on an HFS+ volume (a tmpfs that
// the platform's emulation file calls hfsplus).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_ea.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Reading, writing and listing go through the VEMOEAXattr calls, and the raw xattr system calls
// are used beside them to plant values or to see what was really stored. This one name selects the
// resource fork, which has its own rules for errors and file types and is left out of listings;
// other names are plain attributes. Failures are checked through errno, the library's error code
// or both, so these are reset before a call whose error matters.
constexpr const char kFork[] = "com.apple.ResourceFork";
const std::string kFile = "/volumeUSB1/usbshare1/a.txt";

class HfsVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs("/volumeUSB1/usbshare1");
        // The platform file maps a mount path to a type, which makes this tmpfs count as hfsplus.
        // The mount has to come before kFile is written, or the file would be hidden beneath it.
        WriteFile("/run/vemo_platform/fs_types", "/volumeUSB1/usbshare1 hfsplus\n");
        WriteFile(kFile, "data", 0644);
    }
};

// The list starts with one entry, so a caller can tell a list that was added to ("kept" comes
// first) from one that was emptied. The call's result goes to rc.
std::vector<std::string> Names(const std::string &path, int *rc)
{
    SzList *list = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&list, "kept");
    *rc = VEMOEAXattrEnum(path.c_str(), &list);
    std::vector<std::string> names;
    // The entries are copied into strings before the list is freed.
    for (int i = 0; i < list->nItem; ++i) names.push_back(VLIBCSzListGet(list, i));
    VLIBCSzListFree(list);
    return names;
}

}  // namespace

TEST_F(HfsVolume, ListGetAndSetPassNamesUnchanged)
{
    // -2 is neither of the results the tests expect, so a 0 must come from the call.
    int rc = -2;
    // Nothing stored, or no file: the list is emptied.
    EXPECT_TRUE(Names(kFile, &rc).empty());
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Names("/volumeUSB1/usbshare1/missing", &rc).empty());
    EXPECT_EQ(rc, 0);

    ASSERT_EQ(VEMOEAXattrSet(kFile.c_str(), "com.apple.FinderInfo", "0123456789abcdef0123456789abcdef", 32, 0), 0);
    ASSERT_EQ(VEMOEAXattrSet(kFile.c_str(), "org.example.tag", "red", 3, XATTR_CREATE), 0);
    // The fork is set so that the listing below can show it is left out.
    ASSERT_EQ(VEMOEAXattrSet(kFile.c_str(), kFork, "fork", 4, 0), 0);
    // The emulation keeps them as user.vemo.hfs.<name>; the fork is no attribute.
    char raw[16] = {};
    EXPECT_EQ(getxattr(kFile.c_str(), "user.vemo.hfs.org.example.tag", raw, sizeof raw), 3);
    std::vector<std::string> names = Names(kFile, &rc);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "kept");  // pushed behind what the list held
    // The order in which attributes are listed is not fixed, so the names are sorted, but from the
    // second entry on to leave "kept" in its place.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "com.apple.FinderInfo", "org.example.tag"}));

    char buf[64] = {};
    // A null buffer of size 0 asks for the length only.
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), "org.example.tag", nullptr, 0), 3);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), "org.example.tag", buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "red");
    errno = 0;
    // XATTR_CREATE refuses a name that exists, so "red" stays for the reads below.
    EXPECT_EQ(VEMOEAXattrSet(kFile.c_str(), "org.example.tag", "blue", 4, XATTR_CREATE), -1);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), "org.example.none", buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENODATA);
    errno = 0;
    // The value has 3 bytes and the buffer 2: the call fails and does not return a shortened
    // value.
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), "org.example.tag", buf, 2), -1);
    EXPECT_EQ(errno, ERANGE);
    // Root's own links are followed (another user's are not: below).
    ASSERT_EQ(symlink(kFile.c_str(), "/volumeUSB1/usbshare1/link"), 0);
    EXPECT_EQ(VEMOEAXattrGet("/volumeUSB1/usbshare1/link", "org.example.tag", buf, sizeof buf), 3);
}

TEST_F(HfsVolume, ResourceFork)
{
    char buf[16] = {};
    errno = 0;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    errno = 0;
    // XATTR_REPLACE needs an existing fork, and none has been written yet.
    EXPECT_EQ(VEMOEAXattrSet(kFile.c_str(), kFork, "x", 1, XATTR_REPLACE), -1);
    EXPECT_EQ(errno, ENODATA);

    ASSERT_EQ(VEMOEAXattrSet(kFile.c_str(), kFork, "0123456789", 10, XATTR_CREATE), 0);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, nullptr, 0), 10);
    errno = 0;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, buf, 9), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_VALUE_TOO_LONG);
    // A buffer of exactly the fork's size is enough; one byte less failed just above.
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // Create-only onto an existing fork changes nothing.
    errno = 0;
    EXPECT_EQ(VEMOEAXattrSet(kFile.c_str(), kFork, "zz", 2, XATTR_CREATE), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, buf, sizeof buf), 10);
    // An empty write empties it.
    ASSERT_EQ(VEMOEAXattrSet(kFile.c_str(), kFork, "", 0, 0), 0);
    // An emptied fork counts as missing: the size query gives -1 with ENODATA, not 0.
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, nullptr, 0), -1);
    EXPECT_EQ(errno, ENODATA);

    // Directories have no fork; a missing file neither.
    MakeDirs("/volumeUSB1/usbshare1/dir");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet("/volumeUSB1/usbshare1/dir", kFork, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    EXPECT_EQ(VEMOEAXattrSet("/volumeUSB1/usbshare1/dir", kFork, "x", 1, 0), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet("/volumeUSB1/usbshare1/none", kFork, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
}

// A link a user put at the file's name: the fork of what it leads to is
// neither read nor written, and that file keeps its mode.
TEST_F(HfsVolume, TheForkAndTheAttributesAreNeverReachedThroughALink)
{
    const std::string victim = "/volumeUSB1/usbshare1/.root/victim", link = "/volumeUSB1/usbshare1/link";
    WriteFile(victim, "root's", 0600);
    ASSERT_EQ(chmod("/volumeUSB1/usbshare1/.root", 0700), 0);
    // The emulation keeps the fork under this raw name, so the secret is planted without the calls
    // under test.
    ASSERT_EQ(setxattr(victim.c_str(), "user.vemo.hfs.rsrc", "secret", 6, 0), 0);
    ASSERT_EQ(chmod("/volumeUSB1/usbshare1", 0777), 0);
    // The link must belong to another user, since links made by root are followed. The directory
    // was opened to 0777 so that this user can create it.
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [&] { return symlink(victim.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);
    char buf[16] = {};
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet(link.c_str(), kFork, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    // The size query is refused too, as the length would already tell something about the file.
    EXPECT_EQ(VEMOEAXattrGet(link.c_str(), kFork, nullptr, 0), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrSet(link.c_str(), kFork, "user's", 6, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    char kept[16] = {};
    // The raw read goes straight to the victim and shows that the refused write left its fork
    // alone.
    EXPECT_EQ(getxattr(victim.c_str(), "user.vemo.hfs.rsrc", kept, sizeof kept), 6);
    EXPECT_EQ(std::string(kept, 6), "secret");
    // Nor a named attribute: neither read into the share nor written.
    ASSERT_EQ(setxattr(victim.c_str(), "user.vemo.hfs.note", "private", 7, 0), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAXattrGet(link.c_str(), "note", buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    EXPECT_EQ(VEMOEAXattrSet(link.c_str(), "note", "user's", 6, 0), -1);
    // This name does not exist on the victim, so it covers creating an attribute where "note"
    // covers overwriting one.
    EXPECT_EQ(VEMOEAXattrSet(link.c_str(), "other", "user's", 6, 0), -1);
    EXPECT_EQ(getxattr(victim.c_str(), "user.vemo.hfs.note", kept, sizeof kept), 7);
    EXPECT_EQ(std::string(kept, 7), "private");
    EXPECT_EQ(getxattr(victim.c_str(), "user.vemo.hfs.other", kept, sizeof kept), -1);
    int rc = -2;
    // Even the seeded entry is gone and the result is 0, the same outcome as for a missing file.
    EXPECT_TRUE(Names(link, &rc).empty());  // not even the names of root's file
    EXPECT_EQ(rc, 0);
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Through the name of a descriptor the file held is reached.
    int fd = open(kFile.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Names under /proc/self/fd are links themselves, so refusing links must leave room for them.
    // Writing through this name and reading through kFile shows that both reach the same file, and
    // the descriptor has to stay open until then.
    const std::string byFd = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(VEMOEAXattrSet(byFd.c_str(), kFork, "abc", 3, 0), 0);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), kFork, buf, sizeof buf), 3);
    EXPECT_EQ(VEMOEAXattrSet(byFd.c_str(), "note", "def", 3, 0), 0);
    EXPECT_EQ(VEMOEAXattrGet(kFile.c_str(), "note", buf, sizeof buf), 3);
    close(fd);
}

TEST_F(HfsVolume, ForkAccessPutsModeAndUserBack)
{
    ASSERT_EQ(chown(kFile.c_str(), 1024, 100), 0);
    ASSERT_EQ(chmod(kFile.c_str(), 0644), 0);
    // The effective user is changed in a child so that the test process keeps its own. Each step
    // has its own exit code, which tells the parent where it stopped.
    int status = RunInChild([] {
        if (seteuid(1024) != 0) return 10;
        if (VEMOEAXattrSet(kFile.c_str(), kFork, "fork", 4, 0) != 0) return 11;
        char buf[8];
        if (VEMOEAXattrGet(kFile.c_str(), kFork, buf, sizeof buf) != 4) return 12;
        // The fork has 4 bytes and the buffer 1, which forces the error path before the user is
        // checked.
        if (VEMOEAXattrGet(kFile.c_str(), kFork, buf, 1) != -1) return 13;  // a failure restores too
        return geteuid() == 1024 ? 0 : 14;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(stat(kFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(EaXattr, BadArguments)
{
    char buf[4];
    SyslogCapture log;
    // No HFS+ volume is needed, as these calls are refused for their arguments. A null buffer is
    // allowed only with size 0.
    EXPECT_EQ(VEMOEAXattrGet("/x", "n", nullptr, 4), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(VEMOEAXattrGet("/x", "n", buf, -1), -1);
    // Setting needs a value pointer even when the length is 0, unlike reading.
    EXPECT_EQ(VEMOEAXattrSet("/x", "n", nullptr, 0, 0), -1);
    EXPECT_EQ(VEMOEAXattrSet("/x", "n", buf, -1, 0), -1);
    SzList *none = nullptr;
    EXPECT_EQ(VEMOEAXattrEnum("/x", &none), -1);
    // The log line is matched letter by letter, with the failed condition and the offending value:
    // [4] is the size passed in the first call.
    EXPECT_TRUE(log.Contains("Invaild Argument (((0 < cbValue && NULL != szValue) || 0 == cbValue))=[4]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != *ppList)=[0]"));
}

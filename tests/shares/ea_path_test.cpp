// Attribute store paths: forms and their limits, the store directories,
// opening streams, "._" companions and hidden names.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plant.h"
#include "testkit.h"
#include "vemo_ea.h"
#include "vemo_fs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Checks how attribute store paths are formed, and then how the directories and streams at those
// paths are made and opened. The first tests compare strings and error codes through small case
// tables, with the Ea helper turning a failed call into a comparable value. The EaStoreDir tests
// work on real folders with a fake ACL tool that logs which folder it was handed. Error codes and
// errno outlast a call, so they are reset where an old value could pass for a new one. Links,
// FIFOs and second names are planted in the way to see that an open or mkdir refuses them.
struct PathCase {
    const char *what;
    int kind;
    std::string path;
    const char *stream;
    std::string expected;
};

// Gives the function a buffer of exactly cb bytes and returns "<fail>" on an error, so that
// success and failure can stand in the same expected column. At least one byte is allocated so
// that data() stays usable for a cb of 0 or less.
std::string Ea(int kind, const std::string &path, const char *stream, int cb = 4096)
{
    std::vector<char> buf(static_cast<size_t>(cb > 0 ? cb : 1), '\0');
    if (EAPath(kind, path.c_str(), stream, buf.data(), cb) != 0) return "<fail>";
    return buf.data();
}

// The part of a long base name that is kept as it is. One picked character follows it, which makes
// 242 bytes.
const std::string kHead241(241, 'a');

}  // namespace

// Kind 1 joins the stream to the file's name with "@", while kind 0 makes the name a folder and
// puts the stream inside it. Both place @eaDir beside the file, or in the current folder when the
// path has no slash.
TEST(EaPath, KindsSlashesAndRelativeNames)
{
    const PathCase cases[] = {
        {"stream file", 1, "/volume1/share/a.txt", "VemoEAStream", "/volume1/share/@eaDir/a.txt@VemoEAStream"},
        {"per-file directory", 0, "/volume1/share/a.txt", "VemoResource", "/volume1/share/@eaDir/a.txt/VemoResource"},
        {"one trailing slash dropped", 1, "/volume1/share/dir/", "VemoEAStream",
         "/volume1/share/@eaDir/dir@VemoEAStream"},
        {"no slash: relative", 1, "a.txt", "VemoResource", "@eaDir/a.txt@VemoResource"},
        {"no slash, kind 0", 0, "a.txt", "VEMO@x", "@eaDir/a.txt/VEMO@x"},
        {"share folder's index", 0, "/volume1/photo", "VEMO@.fileindexdb", "/volume1/@eaDir/photo/VEMO@.fileindexdb"},
    };
    for (const PathCase &c : cases) EXPECT_EQ(Ea(c.kind, c.path, c.stream), c.expected) << c.what;

    char buf[4096];
    // For kind 0 the directory is the file's own folder below @eaDir, for kind 1 it is @eaDir
    // itself, matching where EAPath puts the streams.
    ASSERT_EQ(VEMOEADirPath(0, "/v/s/a.txt/", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/v/s/@eaDir/a.txt");
    ASSERT_EQ(VEMOEADirPath(1, "/v/s/a.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/v/s/@eaDir");
    ASSERT_EQ(VEMOEADirPath(1, "a.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "@eaDir");
    ASSERT_EQ(VEMOEAAdPath("/v/s/a.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/v/s/._a.txt");
    ASSERT_EQ(VEMOEAAdPath("a.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "._a.txt");
    // This form puts "._" before the whole path and not before the base name as VEMOEAAdPath does.
    // It yields a usable companion path only for a bare name, which is why later tests change into
    // the folder first.
    ASSERT_EQ(VEMOEAPathGet(1, "/v/s/a.txt/", "VemoEAStream", buf, sizeof buf, 1), 0);
    EXPECT_STREQ(buf, "._/v/s/a.txt");
    ASSERT_EQ(VEMOEAPathGet(1, "/v/s/a.txt", "VemoEAStream", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "/v/s/@eaDir/a.txt@VemoEAStream");
}

// The total stays at 242 with an extension too, because the head gives way: 237 + 1 + 4 for
// ".txt". The sum still starts at byte 241 of the full name, so nine "a" and the extension both
// count.
TEST(EaPath, LongBaseNamesAreShortenedTo242Bytes)
{
    // The picked character is the alphabet's entry at the sum (as signed
    // bytes) of the name from byte 241 on, modulo 60.
    const PathCase cases[] = {
        // 9 x 'a' = 873, 873 % 60 = 33: 'x'.
        {"no extension", 1, "/v/" + std::string(250, 'a'), "S", "/v/@eaDir/" + kHead241 + "x@S"},
        // 873 + ".txt" (398) = 1271 -> 11: 'b'; the extension stays.
        {"extension kept", 1, "/v/" + std::string(250, 'a') + ".txt", "S",
         "/v/@eaDir/" + std::string(237, 'a') + "b.txt@S"},
        // Five "é" (0xC3 0xA9 = -61 - 87) = -740 -> -20 + 60 = 40: '\''.
        {"UTF-8 bytes: a negative sum", 1, "/v/" + kHead241 + "ééééé", "S", "/v/@eaDir/" + kHead241 + "'@S"},
        // A dot more than six bytes before the end is no extension:
        // "aa" (194) + ".abcdef0" (691) = 885 -> 45: '}'.
        {"far dot", 1, "/v/" + std::string(243, 'a') + ".abcdef0", "S", "/v/@eaDir/" + kHead241 + "}@S"},
        {"242 bytes kept", 1, "/v/" + std::string(242, 'a'), "S", "/v/@eaDir/" + std::string(242, 'a') + "@S"},
        {"kind 0 never shortened", 0, "/v/" + std::string(250, 'a'), "S", "/v/@eaDir/" + std::string(250, 'a') + "/S"},
    };
    for (const PathCase &c : cases) {
        std::string got = Ea(c.kind, c.path, c.stream);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(EaPath, TooLongAndBadArguments)
{
    struct {
        const char *what;
        std::string path;
        int cb;
        // The expected error code, where 0 stands for success.
        int code;
    } cases[] = {
        // 4086 + 1 ("S") + 9 = 4096 fits exactly; one more byte does not.
        {"exactly 4096", "/" + std::string(4085, 'a'), 4096, 0},
        {"4097", "/" + std::string(4086, 'a'), 4096, VLIBERR_NAME_TOO_LONG},
        {"the caller's buffer", "/v/a.txt", 17, VLIBERR_NAME_TOO_LONG},
        {"the caller's buffer, just enough", "/v/a.txt", 18, 0},  // "/v/@eaDir/a.txt@S"
        {"empty path", "", 4096, VLIBERR_BAD_PARAMETER},
    };
    for (const auto &c : cases) {
        // Both are cleared first, so a code left by the previous case cannot satisfy this one and
        // a success can be seen to leave the code at 0.
        VLIBCErrorStateSetCode(0);
        errno = 0;
        // The real buffer is always 4096 bytes, and only the size passed to the call varies. The
        // limit tested is therefore the one the function is told.
        std::vector<char> buf(4096);
        // The length is measured before a long base name is shortened. The 4097 case fails
        // although its name, cut to 242 bytes, would fit easily.
        int rc = EAPath(1, c.path.c_str(), "S", buf.data(), c.cb);
        EXPECT_EQ(rc, c.code ? -1 : 0) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.what;
        if (c.code == VLIBERR_NAME_TOO_LONG) {
            EXPECT_EQ(errno, ENAMETOOLONG) << c.what;
        }
    }
    char buf[4096];
    EXPECT_EQ(EAPath(1, "/v/a", nullptr, buf, sizeof buf), -1);
    // Only forms 0 and 1 exist, and the next call shows that form 1 goes with kind 1 alone.
    EXPECT_EQ(VEMOEAPathGet(1, "/v/a", "S", buf, sizeof buf, 2), -1);
    EXPECT_EQ(VEMOEAPathGet(0, "/v/a", "S", buf, sizeof buf, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // "._" and a base name of 254 bytes would pass 255.
    EXPECT_EQ(VEMOEAAdPath(("/v/" + std::string(253, 'n')).c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(VEMOEAAdPath(("/v/" + std::string(254, 'n')).c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NAME_TOO_LONG);
    errno = 0;
    EXPECT_EQ(VEMOEADirPath(0, nullptr, buf, sizeof buf), -1);
    // A null path is reported through errno as a missing file.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(VEMOEADirPath(0, "/v/abc", buf, 11), -1);  // "/v/@eaDir/abc" needs 14
    EXPECT_EQ(VEMOEADirPath(0, "/v/abc", buf, 14), 0);
}

TEST(EaPath, HiddenNames)
{
    struct {
        const char *name;
        // The first column is for VEMOEAIsHiddenDir, which looks at the last part of an absolute
        // path. The second is for VEMOEAIsHiddenName, which compares the whole string. A relative
        // path such as "a/@eaDir" is not split, so it is hidden for neither.
        int dir, asName;
    } cases[] = {
        {"@eaDir", 1, 1},          {"@EADIR", 1, 1},       {"@tmp", 1, 1},
        {"@tmp2", 0, 0},           {"eaDir", 0, 0},        {"/volume1/s/@eaDir", 1, 0},
        {"/volume1/s/@TMP", 1, 0}, {"/volume1/s/x", 0, 0}, {"a/@eaDir", 0, 0},
        {".@eaDir", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VEMOEAIsHiddenDir(c.name), c.dir) << c.name;
        EXPECT_EQ(VEMOEAIsHiddenName(c.name), c.asName) << c.name;
    }
    // A trailing slash leaves no last part to judge, which is an error and not a plain "not
    // hidden".
    EXPECT_EQ(VEMOEAIsHiddenDir("/volume1/s/"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MISSING_PART);
    EXPECT_EQ(VEMOEAIsHiddenDir(nullptr), -1);

    SzList *list = VLIBCSzListAlloc(512);
    // An entry already in the list shows that the hidden names are appended behind it, giving
    // three items, and do not replace what the caller had.
    VLIBCSzListPush(&list, "kept");
    ASSERT_EQ(VEMOEAHiddenDirList(&list), 0);
    ASSERT_EQ(list->nItem, 3);
    EXPECT_STREQ(VLIBCSzListGet(list, 1), "@eaDir");
    EXPECT_STREQ(VLIBCSzListGet(list, 2), "@tmp");
    VLIBCSzListFree(list);
    SzList *none = nullptr;
    EXPECT_EQ(VEMOEAHiddenDirList(&none), -1);
}

TEST(EaPath, CheckAdFile)
{
    // The length is passed explicitly because the first byte is NUL and would otherwise end the
    // string at once. Magic and version, 8 bytes, are enough for the check.
    const std::string ad("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
    WriteFile("/volume1/s/a.txt", "data");
    WriteFile("/volume1/s/._a.txt", ad);
    WriteFile("/volume1/s/._orphan", ad);
    WriteFile("/volume1/s/._short", std::string("\x00\x05", 2));
    WriteFile("/volume1/s/._text", "hello world");
    WriteFile("/volume1/s/._", ad);
    WriteFile("/volume1/s/b.txt", ad);
    // The main file is a link to nowhere, yet it counts as present. The check must look at the
    // name itself and not at what the link points to.
    ASSERT_EQ(symlink("/nowhere", "/volume1/s/dangling"), 0);
    WriteFile("/volume1/s/._dangling", ad);
    ASSERT_EQ(symlink("/volume1/s/._a.txt", "/volume1/s/._linked"), 0);
    // The main file exists here, so the link at "._linked" is the only reason left for the
    // refusal.
    WriteFile("/volume1/s/linked", "x");
    struct {
        const char *path;
        // -2 is a name without the "._" prefix, -3 a companion that cannot be read as AppleDouble,
        // -4 one without its main file. The content is tested before the main file: "._text" has
        // no main file either and still gives -3.
        int expected;
    } cases[] = {
        {"/volume1/s/._a.txt", 0},
        {"/volume1/s/._dangling", 0},
        {"/volume1/s/b.txt", -2},
        {"/volume1/s/._orphan", -4},
        {"/volume1/s/._", -4},
        {"/volume1/s/._short", -3},
        {"/volume1/s/._text", -3},
        {"/volume1/s/._missing", -3},
        {"/volume1/s/._linked", -3},  // never read through a link
        {"", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(VEMOEACheckAdFile(c.path), c.expected) << c.path;
    // With a bare name both the companion and its main file are looked up in the current folder.
    ASSERT_EQ(chdir("/volume1/s"), 0);
    EXPECT_EQ(VEMOEACheckAdFile("._a.txt"), 0);
}

// Sets up the fake ACL tool for the tests that make store directories, and keeps a log of the
// folders it was called for.
class EaStoreDir : public ::testing::Test {
protected:
    // The tool notes the folder it was given.
    void SetUp() override
    {
        FakeToolOptions opt;
        // The second argument is a /proc/self/fd path that means something only while the tool
        // runs, so the link is resolved right then. Appending keeps the calls in order.
        opt.shell = std::string("readlink \"$2\" >> ") + kAclTargets;
        acl_ = InstallFakeTool("/usr/vemo/bin/vemoacltool", opt);
    }
    // The log is only ever appended to, so a leftover one would add its lines to the next test.
    void TearDown() override { unlink(kAclTargets); }
    static constexpr const char *kAclTargets = "/tmp/acl-targets";
    FakeTool acl_;
};

TEST_F(EaStoreDir, MkdirMakesRootOwnedDirectoriesWithTheirAcl)
{
    MakeDirs("/volume1/s", 0755);
    // The folder belongs to the user the child becomes, so that user could create entries here
    // without root's help. Root ownership of the result must then come from the call itself.
    ASSERT_EQ(chown("/volume1/s", 1024, 100), 0);
    // A user process: the directories still belong to root, and the
    // effective user is the caller's again afterwards.
    int status = RunInChild([] {
        // The switch of user is confined to a child process. The exit codes 10, 11 and 12 tell
        // which step failed.
        if (seteuid(1024) != 0) return 10;
        if (VEMOEAMkdir(1, "/volume1/s/@eaDir/a.txt") != 0) return 11;
        return geteuid() == 1024 ? 0 : 12;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const char *dir : {"/volume1/s/@eaDir", "/volume1/s/@eaDir/a.txt"}) {
        struct stat st;
        ASSERT_EQ(lstat(dir, &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mode is compared exactly, so permission bits taken away by a umask would show.
        EXPECT_EQ(st.st_mode & 07777, 0777u) << dir;
        EXPECT_EQ(st.st_uid, 0u) << dir;
    }
    // The tool is given each folder made by its descriptor.
    std::vector<std::string> lines = acl_.CommandLines();
    // A single call with 1 as first argument made both @eaDir and the file's folder, with one run
    // of the tool for each, the outer folder first.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string &line : lines) EXPECT_EQ(line.rfind("-set-eadir-acl /proc/self/fd/", 0), 0u) << line;
    EXPECT_EQ(ReadFile(kAclTargets).value_or(""), "/volume1/s/@eaDir\n/volume1/s/@eaDir/a.txt\n");
    // Existing directories are left as they are, without the tool.
    acl_.Clear();
    // An unusual mode makes it visible if the second call were to reset the existing directory to
    // 0777.
    ASSERT_EQ(chmod("/volume1/s/@eaDir", 0750), 0);
    EXPECT_EQ(VEMOEAMkdir(1, "/volume1/s/@eaDir/a.txt"), 0);
    EXPECT_TRUE(acl_.Calls().empty());
    struct stat st;
    ASSERT_EQ(stat("/volume1/s/@eaDir", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    EXPECT_EQ(VEMOEAMkdir(1, "noslash"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(VEMOEAMkdir(0, nullptr), -1);
}

TEST_F(EaStoreDir, PlantedLinksAndFilesAreRefused)
{
    MakeDirs("/volume1/s");
    MakeDirs("/volume1/elsewhere");
    // The link leads to a real, writable directory, so code that followed it would succeed and
    // leave a.txt there.
    ASSERT_EQ(symlink("/volume1/elsewhere", "/volume1/s/@eaDir"), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEAMkdir(1, "/volume1/s/@eaDir/a.txt"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MKDIR);
    EXPECT_FALSE(Exists("/volume1/elsewhere/a.txt"));
    // Through the open with O_CREAT too: nothing is made behind the link.
    WriteFile("/volume1/s/a.txt", "x");
    EXPECT_EQ(VEMOEAOpen(1, "/volume1/s/a.txt", "VemoEAStream", O_RDWR | O_CREAT, 0), -1);
    EXPECT_TRUE(ListDir("/volume1/elsewhere").empty());
    // The link gives way to a regular file at the same name. An existing entry that is not a
    // directory must not pass for one already made.
    unlink("/volume1/s/@eaDir");
    WriteFile("/volume1/s/@eaDir", "a file");
    EXPECT_EQ(VEMOEAMkdir(0, "/volume1/s/@eaDir"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MKDIR);
}

TEST_F(EaStoreDir, OpenCreatesTheStoreAndNeverFollowsALink)
{
    WriteFile("/volume1/s/a.txt", "x");
    // Without O_CREAT a missing stream stays missing.
    errno = 0;
    EXPECT_EQ(VEMOEAOpen(1, "/volume1/s/a.txt", "VemoEAStream", O_RDWR, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    // Not even the store directory may appear when a caller only asks for an existing stream.
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    int fd = VEMOEAOpen(1, "/volume1/s/a.txt", "VemoEAStream", O_RDWR | O_CREAT, 0);
    ASSERT_GE(fd, 0);
    // The caller did not pass O_CLOEXEC, so the function must add it to keep the descriptor out of
    // programs it starts.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a.txt@VemoEAStream"));
    // Kind 0 needs one more level, so this open also has to create the folder named after the
    // file.
    fd = VEMOEAOpen(0, "/volume1/s/a.txt", "VEMO@x", O_RDWR | O_CREAT, 0);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a.txt/VEMO@x"));

    // A stream planted as a link to a file root cares about.
    WriteFile("/etc/precious", "keep");
    ASSERT_EQ(symlink("/etc/precious", "/volume1/s/@eaDir/b.txt@VemoEAStream"), 0);
    WriteFile("/volume1/s/b.txt", "x");
    errno = 0;
    // O_TRUNC makes a followed link destructive: the target would be emptied even without a write.
    // ELOOP shows that the open stopped at the link.
    EXPECT_EQ(VEMOEAOpen(1, "/volume1/s/b.txt", "VemoEAStream", O_RDWR | O_CREAT | O_TRUNC, 0), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(ReadFile("/etc/precious"), "keep");

    // The AppleDouble form is never created.
    ASSERT_EQ(chdir("/volume1/s"), 0);
    VLIBCErrorStateSetCode(0);
    // O_CREAT is passed and still has no effect for this form, so the caller gets a missing-file
    // error and the folder stays unchanged.
    EXPECT_EQ(VEMOEAOpen(1, "c.txt", "VemoEAStream", O_RDWR | O_CREAT, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    EXPECT_FALSE(Exists("/volume1/s/._c.txt"));
    WriteFile("/volume1/s/._c.txt", "ad");
    fd = VEMOEAOpen(1, "c.txt", "VemoEAStream", O_RDONLY, 1);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(VEMOEAOpen(1, "/volume1/s/a.txt", "VemoEAStream", O_RDONLY, 2), -1);
}

TEST_F(EaStoreDir, CompanionFormOpensOnlyAFileOfOneName)
{
    // The companion stands in the user's folder, where they may have put a
    // link, a FIFO or a second name of root's file at its name.
    MakeDirs("/volume1/s", 0777);
    WriteFile("/volume1/s/c.txt", "x");
    const std::string ad = "/volume1/s/._c.txt";
    ASSERT_EQ(chdir("/volume1/s"), 0);
    // Writing with truncation and plain reading are both tried, as one could damage the victim and
    // the other disclose it.
    for (const int flags : {O_RDWR | O_TRUNC, O_RDONLY}) {
        for (const Plant &plant : Plants()) {
            SCOPED_TRACE(std::string(plant.what) + (flags == O_RDONLY ? " / read" : " / write"));
            unlink(ad.c_str());
            // The victim is written anew for each plant, so damage from one case cannot carry over
            // into the next.
            WriteFile("/volume1/victim", "root:secret\n", 0600);
            ASSERT_TRUE(plant.make(ad, "/volume1/victim", "ad"));
            struct stat st;
            ASSERT_EQ(lstat(ad.c_str(), &st), 0);
            // The expected outcome is read from what was actually planted: a regular file with a
            // single name may be opened, and anything else must be refused. New plants need no
            // entry of their own here.
            const bool plain = S_ISREG(st.st_mode) && st.st_nlink == 1;
            // In a child: an open that waits on a FIFO ends with the alarm.
            const int status = RunInChild([&] {
                alarm(5);
                const int fd = VEMOEAOpen(1, "c.txt", "VemoEAStream", flags, VEMO_EA_FORM_APPLEDOUBLE);
                // The error number becomes the exit status. A failure that left errno at 0 is
                // mapped to 1, since 0 would read as a successful open.
                if (fd < 0) return errno == 0 ? 1 : errno;
                close(fd);
                return 0;
            });
            // A child killed by the alarm did not exit normally, so an open stuck on a FIFO is
            // caught here and does not hang the test.
            ASSERT_TRUE(WIFEXITED(status)) << "the open blocked or crashed";
            EXPECT_EQ(WEXITSTATUS(status) == 0, plain) << "errno " << WEXITSTATUS(status);
            EXPECT_EQ(ReadFile("/volume1/victim").value_or(""), "root:secret\n");
            // A dangling link must not have had its target created by the open.
            EXPECT_FALSE(Exists(DanglingTarget(ad)));
        }
    }
}

TEST_F(EaStoreDir, StoreDirectoryOnHfsPlusIsInvisibleToTheFinder)
{
    MountTmpfs("/volumeUSB1/usbshare1");
    // The mount is a tmpfs, so this list is what makes it count as HFS+.
    WriteFile("/run/vemo_platform/fs_types", "/volumeUSB1/usbshare1 hfsplus\n/volumeUSB2 vfat\n");
    MakeDirs("/volumeUSB1/usbshare1/dir");
    // Its path begins with the same characters as the mount point, so a plain prefix comparison
    // would wrongly place it on the HFS+ volume.
    MakeDirs("/volumeUSB1/usbshare10");
    EXPECT_EQ(VEMOGetFSType("/volumeUSB1/usbshare1/dir", 0), FS_TYPE_HFSPLUS);
    EXPECT_NE(VEMOGetFSType("/volumeUSB1/usbshare10", 0), FS_TYPE_HFSPLUS);  // not below the mount point
    ASSERT_EQ(VEMOEAMkdir(0, "/volumeUSB1/usbshare1/@eaDir"), 0);
    unsigned char info[64] = {};
    // The buffer is twice the size needed, so a value longer than 32 bytes would be seen by its
    // length and not cut off.
    ASSERT_EQ(getxattr("/volumeUSB1/usbshare1/@eaDir", "user.vemo.hfs.com.apple.FinderInfo", info, sizeof info), 32);
    unsigned char expected[32] = {};
    // Byte 8 is the high byte of the big-endian Finder flags, so 0x40 there is 0x4000, the
    // invisible flag. The other 31 bytes must be zero.
    expected[8] = 0x40;
    EXPECT_EQ(memcmp(info, expected, 32), 0);
}

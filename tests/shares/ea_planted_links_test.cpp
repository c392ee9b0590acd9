// The attribute store works as root inside folders its users write: a
// share's folders, their @eaDir, the per-file folders (0777). A local user
// may put links there, at a stream's or an entry's name or in place of a
// folder; root's files outside the share must never be written, made
// world-writable or copied into the share through them.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_fs.h"

using namespace vemo::test;

namespace {

const std::string kShare = "/volume1/s";
const std::string kRootDir = "/volume1/rootdir";   // root's, outside the share
const std::string kVictim = kRootDir + "/victim";  // root's 0644 file
const std::string kSecret = kRootDir + "/shadow";  // root's 0600 file
const char kVictimText[] = "root:x:0:0\n";
const char kSecretText[] = "root:$6$secret\n";
const char kUserBytes[] = "user's stream bytes";

FakeToolOptions WithShell(const std::string &shell)
{
    FakeToolOptions opt;
    opt.shell = shell;
    return opt;
}

class EaPlantedLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        acl_ = InstallFakeTool("/usr/vemo/bin/vemoacltool");
        MountTmpfs("/volume1");
        MakeDirs(kShare, 0777);
        ASSERT_EQ(chmod(kShare.c_str(), 0777), 0);
        MakeDirs(kRootDir, 0755);
        WriteFile(kVictim, kVictimText, 0644);
        WriteFile(kSecret, kSecretText, 0600);
        // The store folder as the system makes it: root's, 0777.
        ASSERT_EQ(VEMOEAMkdir(0, (kShare + "/@eaDir").c_str()), 0);
    }

    // Runs fn as the other user; it must succeed.
    static void AsUser(const std::function<bool()> &fn)
    {
        ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [&] { return fn() ? 0 : 1; }), 0);
    }
    static void PlantLink(const std::string &target, const std::string &at)
    {
        AsUser([&] { return symlink(target.c_str(), at.c_str()) == 0; });
    }

    static void ExpectRootFilesUntouched()
    {
        struct stat st;
        ASSERT_EQ(stat(kVictim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(ReadFile(kVictim).value_or("(none)"), kVictimText);
        ASSERT_EQ(stat(kSecret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadFile(kSecret).value_or("(none)"), kSecretText);
        ASSERT_EQ(stat(kRootDir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(ListDir(kRootDir), (std::vector<std::string>{"shadow", "victim"}));
    }

    // No file under the share holds the secret's bytes.
    static void ExpectSecretNotInShare(const std::string &dir = kShare)
    {
        for (const std::string &name : ListDir(dir)) {
            std::string path = dir + "/" + name;
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
            if (S_ISDIR(st.st_mode)) {
                ExpectSecretNotInShare(path);
            } else if (S_ISREG(st.st_mode)) {
                EXPECT_NE(ReadFile(path).value_or(""), kSecretText) << path;
            }
        }
    }

    FakeTool acl_;
};

}  // namespace

// A link put where the copy's destination goes: at a stream's name, at an
// entry of the per-file folder, in place of the per-file folder. The copy
// arrives in the share; the link's target stays as it was.
TEST_F(EaPlantedLinks, LinkAtTheDestinationIsReplacedNotWrittenThrough)
{
    struct Case {
        const char *what;
        const char *plantAt;  // below the share
        std::string target;
        std::function<int()> run;
        const char *arrived;  // the copied file, below the share
    };
    const std::string a = kShare + "/a.txt", b = kShare + "/b.txt";
    const Case cases[] = {
        {"stream copy, link at the resource stream", "@eaDir/b.txt@VemoResource", kVictim,
         [&] { return EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 0); }, "@eaDir/b.txt@VemoResource"},
        {"stream move, link at the resource stream", "@eaDir/b.txt@VemoResource", kVictim,
         [&] { return EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 1); }, "@eaDir/b.txt@VemoResource"},
        {"stream copy, dangling link", "@eaDir/b.txt@VemoResource", kRootDir + "/made",
         [&] { return EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 0); }, "@eaDir/b.txt@VemoResource"},
        {"store copy, link at the attribute stream", "@eaDir/b.txt@VemoEAStream", kVictim,
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); },
         "@eaDir/b.txt@VemoEAStream"},
        {"store copy, per-file folder a link to root's folder", "@eaDir/b.txt", kRootDir,
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); },
         "@eaDir/b.txt/VEMO@x"},
        {"store move, per-file folder a link to root's folder", "@eaDir/b.txt", kRootDir,
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 1, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); },
         "@eaDir/b.txt/VEMO@x"},
        {"companion copy (AppleDouble as it is), link at the name", "._b.txt", kVictim,
         [&] { return EACopyAdoubleV2((kShare + "/._a.txt").c_str(), (kShare + "/._b.txt").c_str(), 2); }, "._b.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(kShare + "/@eaDir/b.txt");
        for (const char *name : {"@eaDir/b.txt@VemoResource", "@eaDir/b.txt@VemoEAStream", "._b.txt"})
            unlink((kShare + "/" + name).c_str());
        WriteFile(a, "data");
        WriteFile(b, "data");
        WriteFile(kShare + "/@eaDir/a.txt@VemoResource", kUserBytes, 0644);
        WriteFile(kShare + "/@eaDir/a.txt@VemoEAStream", kUserBytes, 0644);
        WriteFile(kShare + "/@eaDir/a.txt/VEMO@x", kUserBytes, 0644);
        WriteFile(kShare + "/._a.txt", kUserBytes, 0644);
        PlantLink(c.target, kShare + "/" + c.plantAt);

        EXPECT_EQ(c.run(), 0);
        ExpectRootFilesUntouched();
        EXPECT_FALSE(Exists(kRootDir + "/made"));
        const std::string arrived = kShare + "/" + c.arrived;
        struct stat st;
        ASSERT_EQ(lstat(arrived.c_str(), &st), 0) << arrived;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << arrived;
        EXPECT_EQ(ReadFile(arrived).value_or(""), kUserBytes) << arrived;
    }
}

// A source that is a link to root's unreadable file: its bytes never reach
// the share, and a move leaves the root's file where it is.
TEST_F(EaPlantedLinks, LinkedSourceIsNeverReadIntoTheShare)
{
    struct Case {
        const char *what;
        const char *plantAt;
        std::function<int()> run;
        int rc;
    };
    const std::string a = kShare + "/a.txt", b = kShare + "/b.txt";
    const Case cases[] = {
        {"stream copy", "@eaDir/a.txt@VemoResource",
         [&] { return EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 0); }, -1},
        {"stream move", "@eaDir/a.txt@VemoResource",
         [&] { return EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 1); }, -1},
        {"store copy, per-file entry", "@eaDir/a.txt/VEMO@x",
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); }, 0},
        {"store move, per-file entry", "@eaDir/a.txt/VEMO@x",
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 1, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); }, 0},
        {"store copy, per-file folder", "@eaDir/a.txt",
         [&] { return VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0); }, 0},
        {"companion copy", "._a.txt",
         [&] { return EACopyAdoubleV2((kShare + "/._a.txt").c_str(), (kShare + "/._b.txt").c_str(), 2); }, -1},
        {"companion conversion", "._a.txt",
         [&] { return EACopyAdoubleV2((kShare + "/._a.txt").c_str(), (kShare + "/._b.txt").c_str(), 1) < 0 ? -1 : 0; },
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(kShare + "/@eaDir");
        ASSERT_EQ(VEMOEAMkdir(0, (kShare + "/@eaDir").c_str()), 0);
        unlink((kShare + "/._a.txt").c_str());
        unlink((kShare + "/._b.txt").c_str());
        WriteFile(a, "data");
        WriteFile(b, "data");
        const std::string at = kShare + "/" + c.plantAt;
        if (std::string(c.plantAt).find("/VEMO@x") != std::string::npos) MakeDirs(kShare + "/@eaDir/a.txt", 0777);
        PlantLink(std::string(c.plantAt) == "@eaDir/a.txt" ? kRootDir : kSecret, at);

        EXPECT_EQ(c.run(), c.rc);
        ExpectRootFilesUntouched();
        ExpectSecretNotInShare();
    }
}

// An old name upgraded, a stream or per-file folder moved to a new name:
// when a folder on the way is a link to root's folder, root's files there
// are neither renamed nor moved into the share.
TEST_F(EaPlantedLinks, RenamesNeverReachThroughALinkedFolder)
{
    WriteFile(kRootDir + "/VEMO:name", "root's", 0644);
    WriteFile(kRootDir + "/x", "root's", 0644);
    MakeDirs("/volume1/u", 0777);
    ASSERT_EQ(chmod("/volume1/u", 0777), 0);
    WriteFile("/volume1/u/a.txt", "data");
    WriteFile(kShare + "/a.txt", "data");
    PlantLink(kRootDir, kShare + "/@eaDir/a.txt");
    PlantLink(kRootDir, "/volume1/u/@eaDir");

    EXPECT_EQ(VEMOEAUpgrade((kShare + "/a.txt").c_str(), "VEMO:name"), -1);
    EXPECT_EQ(EARenameStream(VEMO_EA_KIND_DIR, "/volume1/u/x", (kShare + "/y").c_str(), nullptr), -1);
    EXPECT_EQ(ListDir(kRootDir), (std::vector<std::string>{"VEMO:name", "shadow", "victim", "x"}));
    EXPECT_FALSE(Exists(kShare + "/@eaDir/y"));
}

// While root copies a store, the user keeps putting a link to root's file at
// the name of an entry of the new per-file folder (made 0777 for them): the
// entry arrives as a file of its own every time.
TEST_F(EaPlantedLinks, RacingLinksInThePerFileFolderNeverReachRootsFile)
{
    const std::string a = kShare + "/a.txt", b = kShare + "/b.txt";
    WriteFile(a, "data");
    WriteFile(b, "data");
    WriteFile(kShare + "/@eaDir/a.txt/VEMO@x", kUserBytes, 0644);
    // A stream of the current layout: the per-file folder is not taken for
    // an old one to convert.
    WriteFile(kShare + "/@eaDir/a.txt@VemoEAStream", kUserBytes, 0644);
    static const std::string entry = kShare + "/@eaDir/b.txt/VEMO@x";
    UserLoop loop(kOtherUid, kOtherGid, [] { (void)!symlink(kVictim.c_str(), entry.c_str()); });
    ASSERT_TRUE(loop.Ready());
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0), 0);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 10) break;
    }
    loop.Stop();
    ExpectRootFilesUntouched();
    // The user's link, if one came last, replaced by the copy once more.
    ASSERT_EQ(VEMOEACopy(a.c_str(), b.c_str(), 0, 1, FS_TYPE_EXT3, FS_TYPE_EXT3, 0, 0), 0);
    struct stat st;
    ASSERT_EQ(lstat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(ReadFile(entry).value_or(""), kUserBytes);
}

// The user swaps the store folder root has just made for a link to root's
// folder, to have root's chmod (0777) or the ACL tool land there: the
// folder keeps its mode, and the tool is only ever given the folder made.
TEST_F(EaPlantedLinks, StoreFolderSwappedForALinkAfterItsMkdir)
{
    acl_ = InstallFakeTool("/usr/vemo/bin/vemoacltool", WithShell("readlink \"$2\" >> /tmp/acl-targets"));
    RemoveTree(kShare + "/@eaDir");
    static const std::string store = kShare + "/@eaDir";
    UserLoop loop(kOtherUid, kOtherGid, [] {
        static int n = 0;
        std::string away = kShare + "/away" + std::to_string(n++ % 64);
        rmdir(away.c_str());
        if (rename(store.c_str(), away.c_str()) == 0) (void)!symlink(kRootDir.c_str(), store.c_str());
    });
    ASSERT_TRUE(loop.Ready());
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int made = 0;
    for (int i = 0; i < 400; ++i) {
        unlink(store.c_str());
        rmdir(store.c_str());
        if (VEMOEAMkdir(0, store.c_str()) == 0) ++made;
        struct stat st;
        ASSERT_EQ(stat(kRootDir.c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 07777, 0755u) << "try " << i;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 10) break;
    }
    loop.Stop();
    ExpectRootFilesUntouched();
    EXPECT_GT(made, 0);
    std::string targets = ReadFile("/tmp/acl-targets").value_or("");
    EXPECT_EQ(targets.find(kRootDir), std::string::npos) << targets;
    unlink("/tmp/acl-targets");
}

// The resource fork of a file on HFS+ is reached with the owner's execute
// bit set for the while. At a link's name, root's file is not chmodded, not
// even for a moment (its change time stays).
TEST_F(EaPlantedLinks, ForkAccessNeverChmodsALinksTarget)
{
    MountTmpfs("/volumeUSB1/usbshare1");
    WriteFile("/run/vemo_platform/fs_types", "/volumeUSB1/usbshare1 hfsplus\n");
    const std::string dir = "/volumeUSB1/usbshare1/s", rootFile = "/volumeUSB1/usbshare1/root/file";
    MakeDirs(dir, 0777);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    WriteFile(rootFile, "root's", 0644);
    ASSERT_EQ(setxattr(rootFile.c_str(), "user.vemo.hfs.rsrc", "fork", 4, 0), 0);
    PlantLink(rootFile, dir + "/link");
    struct stat before, after;
    ASSERT_EQ(stat(rootFile.c_str(), &before), 0);
    usleep(20000);  // a chmod would show in a later change time
    char buf[64];
    VEMOEAXattrGet((dir + "/link").c_str(), VEMO_EA_RESOURCEFORK_NAME, buf, sizeof buf);
    ASSERT_EQ(stat(rootFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);

    // A file of its own still gets the bit for the while, and its mode back.
    WriteFile(dir + "/own", "data", 0640);
    EXPECT_EQ(VEMOEAXattrSet((dir + "/own").c_str(), VEMO_EA_RESOURCEFORK_NAME, "fork", 4, 0), 0);
    EXPECT_EQ(VEMOEAXattrGet((dir + "/own").c_str(), VEMO_EA_RESOURCEFORK_NAME, buf, sizeof buf), 4);
    ASSERT_EQ(stat((dir + "/own").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// A stream copied over one that is there keeps that file's mode and owner,
// as a copy into it did; a new one has the source's mode less the umask.
TEST_F(EaPlantedLinks, CopiedStreamKeepsTheModeAndOwnerACopyIntoItGave)
{
    const std::string a = kShare + "/a.txt", b = kShare + "/b.txt", c = kShare + "/c.txt";
    const std::string stream = "@VemoResource";
    for (const std::string &f : {a, b, c}) WriteFile(f, "data");
    WriteFile(kShare + "/@eaDir/a.txt" + stream, kUserBytes, 0666);
    AsUser([&] {
        FILE *fp = fopen((kShare + "/@eaDir/b.txt" + stream).c_str(), "w");
        return fp && fclose(fp) == 0 && chmod((kShare + "/@eaDir/b.txt" + stream).c_str(), 0640) == 0;
    });
    mode_t old = umask(022);
    EXPECT_EQ(EACopyStreamFile(a.c_str(), b.c_str(), "VemoResource", 0), 0);
    EXPECT_EQ(EACopyStreamFile(a.c_str(), c.c_str(), "VemoResource", 0), 0);
    umask(old);
    struct Case {
        std::string path;
        mode_t mode;
        uid_t uid;
    } cases[] = {
        {kShare + "/@eaDir/b.txt" + stream, 0640, kOtherUid},
        {kShare + "/@eaDir/c.txt" + stream, 0644, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        struct stat st;
        ASSERT_EQ(lstat(k.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, k.mode);
        EXPECT_EQ(st.st_uid, k.uid);
        EXPECT_EQ(ReadFile(k.path).value_or(""), kUserBytes);
    }
}

// A user's folder in the share whose store folder name leads to root's
// empty folder: emptying the store removes neither that folder nor what a
// link in the way leads to.
TEST_F(EaPlantedLinks, AnEmptyStoreIsRemovedOnlyWhereNoLinkLeads)
{
    MakeDirs(kRootDir + "/@eaDir", 0755);
    MakeDirs(kShare + "/u", 0777);
    ASSERT_EQ(chmod((kShare + "/u").c_str(), 0777), 0);
    PlantLink(kRootDir, kShare + "/u/in");
    EXPECT_EQ(VEMOEARemoveEmptyDir((kShare + "/u/in/@eaDir/a.txt@VemoEAStream").c_str()), -1);
    EXPECT_TRUE(Exists(kRootDir + "/@eaDir"));
    // A real folder on the way: its empty store goes.
    MakeDirs(kShare + "/u/real/@eaDir", 0777);
    EXPECT_EQ(VEMOEARemoveEmptyDir((kShare + "/u/real/@eaDir/a.txt@VemoEAStream").c_str()), 0);
    EXPECT_FALSE(Exists(kShare + "/u/real/@eaDir"));
    ASSERT_EQ(rmdir((kRootDir + "/@eaDir").c_str()), 0);
    ExpectRootFilesUntouched();
}

namespace {

// What a root folder holds, each entry with its kind, mode and content, so
// that a rename, removal or chmod of anything below it shows.
std::vector<std::string> Snapshot(const std::string &dir)
{
    std::vector<std::string> out;
    for (const std::string &name : ListDir(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string line = name + " " + std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) line += " " + ReadFile(path).value_or("?");
        out.push_back(line);
        if (S_ISDIR(st.st_mode))
            for (const std::string &below : Snapshot(path)) out.push_back(name + "/" + below);
    }
    return out;
}

}  // namespace

// The old layout converted, a companion moved with its file, a store
// removed: where the user made a name, or a folder on the way to it, a link
// to root's folder, root's entries there are neither moved nor removed.
// u/ is a user's folder in the share: its @eaDir, or the folder in/, leads
// to root's folder.
TEST_F(EaPlantedLinks, RenamesAndRemovalsNeverReachThroughALink)
{
    const std::string u = kShare + "/u";
    struct Case {
        const char *what;
        const char *plantAt;                                         // below the share, a link to kRootDir
        std::vector<std::pair<std::string, std::string>> rootFiles;  // below kRootDir
        std::vector<std::string> rootDirs;                           // below kRootDir, empty
        std::function<int()> run;
    };
    const Case cases[] = {
        {"resource upgrade, per-file folder a link",
         "@eaDir/a.txt",
         {{"VEMO:Resource", "root's"}},
         {},
         [&] { return VEMOEAUpgrade((kShare + "/a.txt").c_str(), "VemoResource"); }},
        {"resource upgrade, store folder a link",
         "u/@eaDir",
         {{"a.txt/VEMO:Resource", "root's"}},
         {},
         [&] { return VEMOEAUpgrade((u + "/a.txt").c_str(), "VemoResource"); }},
        {"attribute files upgrade, store folder a link",
         "u/@eaDir",
         {{"a.txt/VEMOcomment", "root's"}},
         {},
         [&] { return VEMOEAUpgrade((u + "/a.txt").c_str(), "VemoEAStream"); }},
        {"empty per-file folder, store folder a link",
         "u/@eaDir",
         {},
         {"a.txt"},
         [&] { return VEMOEAUpgrade((u + "/a.txt").c_str(), "VemoEAStream"); }},
        {"companion moved from a linked folder",
         "u/in",
         {{"._a.txt", "root's"}, {"a.txt", "root's"}},
         {},
         [&] { return EARenameAdouble((u + "/in/a.txt").c_str(), (u + "/b.txt").c_str(), nullptr); }},
        {"companion moved into a linked folder",
         "u/in",
         {{"._b.txt", "root's"}},
         {},
         [&] { return EARenameAdouble((u + "/a.txt").c_str(), (u + "/in/b.txt").c_str(), nullptr); }},
        {"per-file folder removed, store folder a link",
         "u/@eaDir",
         {{"a.txt/VEMO@x", "root's"}},
         {},
         [&] { return EARemoveStore(VEMO_EA_KIND_DIR, (u + "/a.txt").c_str()); }},
        {"streams removed, store folder a link",
         "u/@eaDir",
         {{"a.txt@VemoResource", "root's"}},
         {},
         [&] { return EARemoveStore(VEMO_EA_KIND_STREAM, (u + "/a.txt").c_str()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(u);
        MakeDirs(u, 0777);
        ASSERT_EQ(chmod(u.c_str(), 0777), 0);
        WriteFile(u + "/a.txt", "data");
        WriteFile(kShare + "/a.txt", "data");
        WriteFile(u + "/._a.txt", "user's companion");
        RemoveTree(kShare + "/@eaDir/a.txt");
        for (const auto &f : c.rootFiles) WriteFile(kRootDir + "/" + f.first, f.second, 0644);
        for (const std::string &d : c.rootDirs) MakeDirs(kRootDir + "/" + d, 0755);
        PlantLink(kRootDir, kShare + "/" + c.plantAt);
        const std::vector<std::string> before = Snapshot(kRootDir);

        c.run();
        EXPECT_EQ(Snapshot(kRootDir), before);
        for (const std::string &name : ListDir(kRootDir))
            if (name != "victim" && name != "shadow") RemoveTree(kRootDir + "/" + name);
        unlink((kShare + "/" + c.plantAt).c_str());
        ExpectRootFilesUntouched();
    }
}

// An old resource file says its file is write-protected and hidden; the
// file's name is a link to root's file: root's file keeps its mode.
TEST_F(EaPlantedLinks, UpgradeNeverChmodsALinksTarget)
{
    // AppleDouble header with AFP information (id 14) whose attribute word
    // says write-protected and invisible.
    std::string ad(26 + 12, '\0');
    const unsigned char head[] = {0, 5, 0x16, 7, 0, 2, 0, 0};
    ad.replace(0, sizeof head, reinterpret_cast<const char *>(head), sizeof head);
    ad[25] = 1;
    ad[29] = 14;
    ad[33] = 38;
    ad[37] = 16;
    ad += std::string(16, '\0');
    ad[38 + 3] = 0x21;
    AsUser([&] { return symlink(kVictim.c_str(), (kShare + "/link").c_str()) == 0; });
    WriteFile(kShare + "/@eaDir/link/VEMO:Resource", ad, 0644);

    VEMOEAUpgrade((kShare + "/link").c_str(), "VemoResource");
    ExpectRootFilesUntouched();
    // The resource itself arrived.
    EXPECT_EQ(ReadFile(kShare + "/@eaDir/link@VemoResource").value_or(""), ad);

    // A file of its own gets the protection.
    WriteFile(kShare + "/own", "data", 0664);
    WriteFile(kShare + "/@eaDir/own/VEMO:Resource", ad, 0644);
    EXPECT_EQ(VEMOEAUpgrade((kShare + "/own").c_str(), "VemoResource"), 0);
    struct stat st;
    ASSERT_EQ(stat((kShare + "/own").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

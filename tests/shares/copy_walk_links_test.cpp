// The directory copy walks a tree a local user may write: the user swaps a
// subfolder for a link to root's folder while root copies or moves the tree.
// Root's secret never reaches the destination, and root's folder and file
// are never moved, removed or changed. Links that were there before the
// copy are left alone as they always were.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_copy.h"

using namespace vemo::test;

namespace {

const std::string kRootDir = "/volume1/rootdir";
const std::string kSecret = kRootDir + "/secret";
const std::string kInner = kRootDir + "/inner";  // a folder of root's in it
const char kSecretText[] = "root:secret\n";
const std::string kShare = "/volume1/share";
const std::string kTree = kShare + "/tree";

void ResetRootDir()
{
    RemoveTree(kRootDir);
    MakeDirs(kRootDir);
    ASSERT_EQ(chmod(kRootDir.c_str(), 0700), 0);
    WriteFile(kSecret, kSecretText, 0600);
    MakeDirs(kInner, 0700);
    WriteFile(kInner + "/secret", kSecretText, 0600);
}

bool RootDirUntouched()
{
    struct stat d, f;
    return stat(kRootDir.c_str(), &d) == 0 && (d.st_mode & 07777) == 0700 && d.st_uid == 0 &&
           lstat(kSecret.c_str(), &f) == 0 && S_ISREG(f.st_mode) && (f.st_mode & 07777) == 0600 && f.st_uid == 0 &&
           ReadFile(kSecret).value_or("") == kSecretText && ReadFile(kInner + "/secret").value_or("") == kSecretText &&
           ListDir(kRootDir) == std::vector<std::string>{"inner", "secret"};
}

// Paths below `root` (links not followed) that hold the secret or its name.
std::vector<std::string> SecretCopies(const std::string &root)
{
    std::vector<std::string> found;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(root, ec))) return found;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->path().filename() == "secret" ||
            (it->is_regular_file(ec) && !it->is_symlink(ec) && ReadFile(path).value_or("") == kSecretText))
            found.push_back(path);
    }
    return found;
}

// The user's tree, made in root's staging folder and renamed into place
// (what was at the name goes aside, as the user's loop may be inside it):
// files, and a subfolder "sub" beside the user's link "spare" to root's
// folder, which the user keeps exchanging.
void MakeTree()
{
    static int made = 0;
    const std::string stage = "/volume1/stage/" + std::to_string(made);
    MakeDirs("/volume1/stage");
    WriteTree(stage, {{"a", "a"}, {"sub/s", "s"}, {"sub/deep/d", "d"}});
    for (const char *dir : {"", "/sub", "/sub/deep"}) ASSERT_EQ(chmod((stage + dir).c_str(), 0777), 0);
    const std::string spare = stage + "/spare";
    ASSERT_EQ(symlink(kRootDir.c_str(), spare.c_str()), 0);
    ASSERT_EQ(lchown(spare.c_str(), kOtherUid, kOtherGid), 0);
    MakeDirs(kShare + "/old");
    (void)!rename(kTree.c_str(), (kShare + "/old/" + std::to_string(made)).c_str());
    ASSERT_EQ(rename(stage.c_str(), kTree.c_str()), 0);
    ++made;
}

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class CopyWalkLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        acl_ = InstallFakeTool(VEMO_COPY_ACL_TOOL);
        MountTmpfs("/volume1", 16 << 20);
        MountTmpfs("/volume2", 16 << 20);
        ResetRootDir();
        MakeDirs(kShare);
        ASSERT_EQ(chmod(kShare.c_str(), 0777), 0);
    }
    FakeTool acl_;
};

}  // namespace

TEST_F(CopyWalkLinks, ASubfolderSwappedForALinkNeverLeadsToRootsFolder)
{
    struct Case {
        const char *what;
        std::string dst;
        int move;
        bool mergeIntoSub;  // the destination holds "sub" already, so the move walks into it
    };
    const Case cases[] = {
        {"a copy within the volume", kShare + "/out", 0, false},
        {"a copy to another volume", "/volume2/out", 0, false},
        {"a move to another volume", "/volume2/out", 1, false},
        {"a move merged into folders that are there", kShare + "/out", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetRootDir();
        MakeTree();
        const std::string sub = kTree + "/sub", spare = kTree + "/spare";
        UserLoop user(kOtherUid, kOtherGid,
                      [&] { renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, sub.c_str(), RENAME_EXCHANGE); });
        ASSERT_TRUE(user.Ready());
        const double end = Now() + 0.75;
        int rounds = 0;
        bool leaked = false;
        while (rounds < 4000 && Now() < end && !leaked) {
            if (c.move && rounds > 0) MakeTree();
            RemoveTree(c.dst);
            if (c.mergeIntoSub) WriteTree(c.dst, {{"sub/keep", "k"}, {"spare/keep", "k"}});
            VEMO_COPY_OPTION opt{};
            opt.move = c.move;
            opt.overwrite = 1;
            VEMOCopyDirectory(kTree.c_str(), c.dst.c_str(), &opt);
            ++rounds;
            const std::vector<std::string> copies = SecretCopies(c.dst);
            leaked = !copies.empty() || !RootDirUntouched();
            EXPECT_EQ(copies, std::vector<std::string>{});
        }
        user.Stop();
        RemoveTree(kShare + "/old");
        RecordProperty(std::string("rounds ") + c.what, rounds);
        EXPECT_GT(rounds, 0);
        EXPECT_TRUE(RootDirUntouched());
        EXPECT_EQ(SecretCopies(kShare), std::vector<std::string>{});
        RemoveTree(c.dst);
    }
}

// Links in the tree before the copy are skipped by a copy and left where
// they are by a move; what they lead to is never copied or moved.
TEST_F(CopyWalkLinks, LinksInTheTreeAreLeftAlone)
{
    for (int move : {0, 1}) {
        SCOPED_TRACE(move);
        ResetRootDir();
        MakeTree();
        ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                            [] {
                                return symlink(kSecret.c_str(), (kTree + "/sub/tofile").c_str()) == 0 &&
                                               symlink("s", (kTree + "/sub/near").c_str()) == 0
                                           ? 0
                                           : 1;
                            }),
                  0);
        const std::string dst = "/volume2/out" + std::to_string(move);
        VEMO_COPY_OPTION opt{};
        opt.move = move;
        ASSERT_EQ(VEMOCopyDirectory(kTree.c_str(), dst.c_str(), &opt), 0);
        EXPECT_EQ(ReadFile(dst + "/a"), "a");
        EXPECT_EQ(ReadFile(dst + "/sub/s"), "s");
        EXPECT_EQ(ReadFile(dst + "/sub/deep/d"), "d");
        for (const char *skipped : {"/spare", "/sub/tofile", "/sub/near"}) {
            struct stat st;
            EXPECT_NE(lstat((dst + skipped).c_str(), &st), 0) << skipped;
            EXPECT_EQ(lstat((kTree + skipped).c_str(), &st), 0) << skipped;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << skipped;
        }
        EXPECT_EQ(Exists(kTree + "/a"), move == 0);
        EXPECT_EQ(Exists(kTree + "/sub/s"), move == 0);
        EXPECT_TRUE(RootDirUntouched());
    }
}

// What a local user (uid 1000) plants where root copies, moves or marks
// files: a link or a FIFO at a source, a link swapped in for a destination
// folder or file, a hard link at a destination, root's links on a disk
// brought to the box. Root's files keep their bytes, owner, mode, ACL and
// attribute bits, and no call waits on a FIFO.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/vemo_xstat.h"
#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_fs.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"

using namespace vemo::test;

namespace {

const std::string kRootDir = "/volume1/rootdir";  // root's, 0700
const std::string kSecret = kRootDir + "/secret";
const char kSecretText[] = "root:secret\n";
const std::string kShare = "/volume1/share";  // everyone may write it
const std::string kShare2 = "/volume2/share";

// A call that waits on a FIFO is killed after this long.
constexpr double kBound = 5.0;

void ResetRootDir()
{
    RemoveTree(kRootDir);
    MakeDirs(kRootDir);
    ASSERT_EQ(chmod(kRootDir.c_str(), 0700), 0);
    WriteFile(kSecret, kSecretText, 0600);
}

bool RootDirUntouched()
{
    struct stat d, f;
    return stat(kRootDir.c_str(), &d) == 0 && (d.st_mode & 07777) == 0700 && d.st_uid == 0 &&
           lstat(kSecret.c_str(), &f) == 0 && S_ISREG(f.st_mode) && (f.st_mode & 07777) == 0600 && f.st_uid == 0 &&
           f.st_nlink == 1 && ReadFile(kSecret).value_or("") == kSecretText &&
           ListDir(kRootDir) == std::vector<std::string>{"secret"};
}

bool AsUser(const std::function<bool()> &fn)
{
    return RunAsUser(kOtherUid, kOtherGid, [&] { return fn() ? 0 : 1; }) == 0;
}

// Runs the call in a child bounded by kBound; its result, or
// kChildTimedOut when it hung.
int Bounded(const std::function<int()> &call)
{
    int st = RunInChildWithin(kBound, [&] { return call() == 0 ? 0 : 1; });
    if (st == kChildTimedOut) return st;
    return WIFEXITED(st) ? -WEXITSTATUS(st) : -100;
}

// The error code a call left, from a child bounded by kBound (0: it
// succeeded; kChildTimedOut: it hung).
int BoundedCode(const std::function<int()> &call)
{
    int st = RunInChildWithin(kBound, [&] { return call() == 0 ? 255 : (VLIBCErrorStateCode() >> 8) & 0xff; });
    if (st == kChildTimedOut) return st;
    if (!WIFEXITED(st)) return -100;
    return WEXITSTATUS(st) == 255 ? 0 : WEXITSTATUS(st) << 8;
}

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string Acl(const std::string &path) { return ShellOutput("getfacl -cnp '" + path + "' 2>&1"); }

class CopyPlanted : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs("/volume1", 16 << 20);
        MountTmpfs("/volume2", 16 << 20);
        ResetRootDir();
        for (const std::string &s : {kShare, kShare2}) {
            MakeDirs(s);
            ASSERT_EQ(chmod(s.c_str(), 0777), 0);
        }
    }
};

}  // namespace

// The user renames a destination folder away while the walk copies into it
// and puts a link to root's folder at its name: the files still go to the
// folder root made, never into root's folder.
TEST_F(CopyPlanted, AFolderSwappedForALinkDuringTheCopyGetsNoFilesOfRoots)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 40; ++i) files.emplace_back("sub/f" + std::to_string(i), "user bytes");
    WriteTree(kShare + "/tree", files);
    ASSERT_EQ(chmod((kShare + "/tree/sub").c_str(), 0777), 0);
    const std::string out = kShare + "/out", sub = out + "/sub", spare = out + "/spare";
    for (int move : {0, 1}) {
        SCOPED_TRACE(move);
        UserLoop user(kOtherUid, kOtherGid, [&] {
            // The link waits beside the folder; each round trades the two.
            if (symlink(kRootDir.c_str(), spare.c_str()) != 0 && errno != EEXIST) return;
            renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, sub.c_str(), RENAME_EXCHANGE);
        });
        ASSERT_TRUE(user.Ready());
        // A second, and at least 11 rounds on a slow build (the sanitized
        // one), within 30 seconds.
        const double end = Now() + 1.0, limit = Now() + 30.0;
        int rounds = 0;
        while ((Now() < end || rounds <= 10) && Now() < limit && RootDirUntouched()) {
            if (move) {
                RemoveTree("/volume2/tree");
                WriteTree("/volume2/tree", files);
            }
            RemoveTree(out);
            MakeDirs(out, 0777);
            ASSERT_EQ(chmod(out.c_str(), 0777), 0);
            VEMO_COPY_OPTION opt{};
            opt.overwrite = 1;
            opt.move = move;
            // A move to another volume copies too.
            VEMOCopyDirectory(move ? "/volume2/tree" : (kShare + "/tree").c_str(), out.c_str(), &opt);
            ++rounds;
        }
        user.Stop();
        RecordProperty("rounds", rounds);
        EXPECT_GT(rounds, 10);
        EXPECT_TRUE(RootDirUntouched()) << "after " << rounds << " rounds: " << ListDir(kRootDir).size();
    }
}

// A link (at the name or on the way) or a FIFO at the source of a file
// copy, or of a move to another volume: root's bytes never reach the
// destination, root never waits, and a link is refused with the same code
// wherever it is met.
TEST_F(CopyPlanted, ALinkOrFifoAtTheSourceIsRefused)
{
    ASSERT_TRUE(AsUser([] {
        return symlink(kSecret.c_str(), (kShare + "/tosecret").c_str()) == 0 &&
               symlink(kRootDir.c_str(), (kShare + "/todir").c_str()) == 0 &&
               mkfifo((kShare + "/fifo").c_str(), 0666) == 0;
    }));
    struct Case {
        const char *what;
        std::string src;
        int code;
    };
    const Case cases[] = {
        {"a link at the name", kShare + "/tosecret", VLIBERR_UNEXPECTED},
        {"a link on the way", kShare + "/todir/secret", VLIBERR_UNEXPECTED},
        {"a FIFO", kShare + "/fifo", VLIBERR_UNEXPECTED},
    };
    for (const Case &c : cases) {
        for (const std::string &dst : {kShare + "/copy", kShare2 + "/copy"}) {
            for (int move : {0, 1}) {
                SCOPED_TRACE(std::string(c.what) + " to " + dst + (move ? " (move)" : ""));
                // A move within one volume renames the link itself, which
                // is the user's already.
                if (move && dst == kShare + "/copy") continue;
                VEMO_COPY_OPTION opt{};
                opt.move = move;
                opt.overwrite = 1;
                EXPECT_EQ(BoundedCode([&] { return VEMOCopyFile(c.src.c_str(), dst.c_str(), &opt); }), c.code);
                EXPECT_FALSE(Exists(dst));
                EXPECT_TRUE(RootDirUntouched());
            }
        }
    }
    // The open-and-check step alone refuses them the same way.
    for (const char *name : {"/tosecret", "/todir/secret", "/fifo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Bounded([&] {
                      struct stat st;
                      int fd = VEMOCopyOpenAndCheckIsRegular((kShare + name).c_str(), O_RDONLY, 0644, &st, nullptr);
                      return fd >= 0 ? 0 : -1;
                  }),
                  -1);
    }
    // The user's own file is copied as always.
    ASSERT_TRUE(AsUser([] {
        FILE *f = fopen((kShare + "/mine").c_str(), "w");
        return f && fputs("mine", f) >= 0 && fclose(f) == 0;
    }));
    EXPECT_EQ(
        BoundedCode([] { return VEMOCopyFile((kShare + "/mine").c_str(), (kShare2 + "/mine").c_str(), nullptr); }), 0);
    EXPECT_EQ(ReadFile(kShare2 + "/mine"), "mine");
}

// The user swaps the new file for a link to root's file while root copies
// or inherits its ACL: the ACL tool works on the file root holds, never on
// root's file.
TEST_F(CopyPlanted, TheAclToolNeverReachesAFileSwappedInForTheCopy)
{
    InstallStandin("vemoacltool", VEMO_COPY_ACL_TOOL);
    const std::string victim = "/volume2/rootfile";
    WriteFile(victim, kSecretText, 0600);
    const std::string before = Acl(victim);
    WriteFile(kShare + "/src", "user bytes", 0644);
    ASSERT_EQ(ShellOutput("setfacl -m u:1000:rw- '" + kShare + "/src' && echo ok"), "ok\n");
    ASSERT_EQ(ShellOutput("setfacl -d -m u:1000:rwx '" + kShare2 + "' && echo ok"), "ok\n");
    const std::string dst = kShare2 + "/copy", away = kShare2 + "/away";
    for (int inherit : {0, 1}) {
        SCOPED_TRACE(inherit);
        UserLoop user(kOtherUid, kOtherGid, [&] {
            if (rename(dst.c_str(), away.c_str()) == 0) symlink(victim.c_str(), dst.c_str());
        });
        ASSERT_TRUE(user.Ready());
        const double end = Now() + 1.5;
        int rounds = 0;
        while (Now() < end) {
            unlink(dst.c_str());
            VEMO_COPY_OPTION opt{};
            opt.copyAcl = !inherit;
            opt.inheritAcl = inherit;
            VEMOCopyFile((kShare + "/src").c_str(), dst.c_str(), &opt);
            ++rounds;
        }
        user.Stop();
        RecordProperty("rounds", rounds);
        EXPECT_GT(rounds, 0);
        EXPECT_EQ(Acl(victim), before);
        EXPECT_EQ(ReadFile(victim), kSecretText);
    }
}

// A destination with a second name is written only when it is the copy's
// user's own file: a hard link to root's program or to another user's
// file is refused before a byte is written.
TEST_F(CopyPlanted, AHardLinkAtTheDestinationIsWrittenOnlyWhenItIsTheUsersOwn)
{
    struct Case {
        const char *what;
        uid_t owner;
        bool written;
    };
    const Case cases[] = {
        {"root's program", 0, false},
        {"another user's file", 2000, false},
        {"the copy's user's own file", kOtherUid, true},
    };
    WriteFile(kShare2 + "/new", "new bytes", 0644);
    MakeDirs("/volume2/tree");
    WriteFile("/volume2/tree/prog", "new bytes", 0644);
    for (const Case &c : cases) {
        for (bool walk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (walk ? " (folder copy)" : ""));
            const std::string prog = "/volume2/prog", dst = kShare2 + "/out/prog";
            RemoveTree(kShare2 + "/out");
            MakeDirs(kShare2 + "/out", 0777);
            WriteFile(prog, "#!/bin/sh\n", 0755);
            ASSERT_EQ(chown(prog.c_str(), c.owner, c.owner), 0);
            // This machine's kernel stops a user from linking another's
            // file; a box's need not: root makes the link here.
            ASSERT_EQ(link(prog.c_str(), dst.c_str()), 0);
            VEMO_COPY_OPTION opt{};
            opt.overwrite = 1;
            opt.uid = kOtherUid;
            opt.gid = kOtherGid;
            int rc = walk ? VEMOCopyDirectory("/volume2/tree", (kShare2 + "/out").c_str(), &opt)
                          : VEMOCopyFile((kShare2 + "/new").c_str(), dst.c_str(), &opt);
            struct stat st;
            ASSERT_EQ(lstat(prog.c_str(), &st), 0);
            if (c.written) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(ReadFile(prog), "new bytes");
            } else {
                if (!walk) {
                    EXPECT_EQ(rc, -1);
                }
                EXPECT_EQ(ReadFile(prog), "#!/bin/sh\n");
                EXPECT_EQ(st.st_uid, c.owner);
                EXPECT_EQ(st.st_mode & 07777, 0755u);
            }
        }
    }
}

// A disk brought to the box says who owns what: root's link on it leads
// nowhere, while root's link on the box's own volume in root's folder is
// followed as it always was.
TEST_F(CopyPlanted, RootsLinksOnAnExternalDiskAreNotFollowed)
{
    InstallFakeTool(VEMO_COPY_ACL_TOOL);
    MountTmpfs("/volumeUSB1/usbshare", 4 << 20);
    MakeDirs(kRootDir + "/tree", 0700);
    WriteFile(kRootDir + "/tree/secret", kSecretText, 0600);
    ASSERT_EQ(chmod("/volumeUSB1/usbshare", 0755), 0);
    ASSERT_EQ(symlink((kRootDir + "/tree").c_str(), "/volumeUSB1/usbshare/tree"), 0);
    MakeDirs("/volume1/roots", 0755);
    ASSERT_EQ(symlink((kRootDir + "/tree").c_str(), "/volume1/roots/tree"), 0);

    VEMO_COPY_OPTION opt{};
    EXPECT_EQ(VEMOCopyDirectory("/volumeUSB1/usbshare/tree", (kShare + "/fromusb").c_str(), &opt), -1);
    EXPECT_FALSE(Exists(kShare + "/fromusb/secret"));
    EXPECT_EQ(VEMOCopyFile("/volumeUSB1/usbshare/tree/secret", (kShare + "/fromusb.f").c_str(), &opt), -1);
    EXPECT_FALSE(Exists(kShare + "/fromusb.f"));

    ASSERT_EQ(VEMOCopyDirectory("/volume1/roots/tree", (kShare + "/fromroots").c_str(), &opt), 0);
    EXPECT_EQ(ReadFile(kShare + "/fromroots/secret"), kSecretText);
    ASSERT_EQ(VEMOCopyFile("/volume1/roots/tree/secret", (kShare + "/fromroots.f").c_str(), &opt), 0);
    EXPECT_EQ(ReadFile(kShare + "/fromroots.f"), kSecretText);
}

// The archive bit is set or cleared on the file at the name: a FIFO there
// never holds root, a link there leaves root's file as it was.
TEST_F(CopyPlanted, TheArchiveBitNeverWaitsOnAFifoNorFollowsALink)
{
    ASSERT_EQ(VEMOSmbAttrUpdatePath(kSecret.c_str(), VEMO_SMB_ARCHIVE, 0), 0);
    const std::string plain = kRootDir + "/plain";
    WriteFile(plain, "p", 0600);
    ASSERT_TRUE(AsUser([&] {
        return mkfifo((kShare + "/fifo").c_str(), 0666) == 0 &&
               symlink(kSecret.c_str(), (kShare + "/set").c_str()) == 0 &&
               symlink(plain.c_str(), (kShare + "/plain").c_str()) == 0 && mkfifo((kShare + "/new").c_str(), 0666) == 0;
    }));
    // Made by root: this kernel keeps a user from linking root's files, a
    // box's need not.
    ASSERT_EQ(link(kSecret.c_str(), (kShare + "/hard").c_str()), 0);
    struct Case {
        const char *what;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"set on a FIFO", [] { return VEMOEAFileArchiveSet((kShare + "/fifo").c_str()); }},
        {"cleared on a FIFO", [] { return VEMOBackupCleanFileArchiveBit((kShare + "/fifo").c_str()); }},
        {"cleared through a link", [] { return VEMOBackupCleanFileArchiveBit((kShare + "/set").c_str()); }},
        {"set through a link", [] { return VEMOEAFileArchiveSet((kShare + "/plain").c_str()); }},
        {"set on a second name of root's file", [] { return VEMOEAFileArchiveSet((kShare + "/hard").c_str()); }},
        {"a rename onto a FIFO",
         [] {
             VEMOEARename((kShare + "/old").c_str(), (kShare + "/new").c_str(), FS_TYPE_EXT4, nullptr);
             return -1;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bounded(c.call), -1);
    }
    // Each refusal of the mark says why.
    for (const char *name : {"/fifo", "/plain", "/hard"}) {
        SCOPED_TRACE(name);
        const int code = BoundedCode([&] { return VEMOEAFileArchiveSet((kShare + name).c_str()); });
        EXPECT_NE(code, 0);
        EXPECT_NE(code, kChildTimedOut);
    }
    VEMOStat st{};
    ASSERT_EQ(VLIBCFileStat(kSecret.c_str(), VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, VEMO_SMB_ARCHIVE);
    // Set on a name of root's file, the bit would show once it is cleared.
    ASSERT_EQ(VEMOSmbAttrUpdatePath(kSecret.c_str(), 0, VEMO_SMB_ARCHIVE), 0);
    EXPECT_EQ(VEMOEAFileArchiveSet((kShare + "/hard").c_str()), -1);
    ASSERT_EQ(VLIBCFileStat(kSecret.c_str(), VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, 0u);
    ASSERT_EQ(VLIBCFileStat(plain.c_str(), VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, 0u);
    // A file of the share is marked as before.
    WriteFile(kShare + "/f", "f", 0644);
    ASSERT_EQ(VEMOEAFileArchiveSet((kShare + "/f").c_str()), 0);
    ASSERT_EQ(VLIBCFileStat((kShare + "/f").c_str(), VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, VEMO_SMB_ARCHIVE);
}

// A FIFO at a destination that is overwritten never holds root: the copy
// of that file fails at once.
TEST_F(CopyPlanted, AFifoAtTheDestinationNeverHoldsRoot)
{
    WriteFile("/volume2/tree/f", "bytes", 0644);
    MakeDirs(kShare + "/out", 0777);
    ASSERT_EQ(chmod((kShare + "/out").c_str(), 0777), 0);
    ASSERT_TRUE(AsUser([] { return mkfifo((kShare + "/out/f").c_str(), 0666) == 0; }));
    VEMO_COPY_OPTION opt{};
    opt.overwrite = 1;
    opt.stopOnError = 1;
    EXPECT_EQ(BoundedCode([&] { return VEMOCopyFile("/volume2/tree/f", (kShare + "/out/f").c_str(), &opt); }),
              VLIBERR_UNEXPECTED);
    EXPECT_EQ(BoundedCode([&] { return VEMOCopyDirectory("/volume2/tree", (kShare + "/out").c_str(), &opt); }),
              VLIBERR_UNEXPECTED);
    struct stat st;
    ASSERT_EQ(lstat((kShare + "/out/f").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

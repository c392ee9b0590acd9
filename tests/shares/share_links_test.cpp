// Root at work in folders a local user may write (a share's folders, a
// volume's "@tmp"): the user swaps the file root just moved for a link, the
// folder root just made for a link to root's folder, or leaves a link where
// root's copy goes. Root's own files and folders never change.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

const std::string kVictimDir = "/volume1/rootdir";
const std::string kVictim = kVictimDir + "/victim";
const char kVictimText[] = "root:secret\n";

// Root's folder and file, as they are before each case.
void ResetVictims()
{
    RemoveTree(kVictimDir);
    MakeDirs(kVictimDir);
    ASSERT_EQ(chmod(kVictimDir.c_str(), 0755), 0);
    WriteFile(kVictim, kVictimText, 0644);
    ASSERT_EQ(chown(kVictim.c_str(), 0, 0), 0);
}

void MountVolumes()
{
    MountTmpfs("/volume1", 8 << 20);
    MountTmpfs("/volume2", 8 << 20);
    ResetVictims();
}

// A folder everyone may write, as a share's folders are.
void UserWritable(const std::string &dir)
{
    MakeDirs(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
}

// Whether root's folder and file are as ResetVictims left them.
bool VictimsUntouched()
{
    struct stat d, f;
    return stat(kVictimDir.c_str(), &d) == 0 && (d.st_mode & 07777) == 0755 && d.st_uid == 0 &&
           stat(kVictim.c_str(), &f) == 0 && (f.st_mode & 07777) == 0644 && f.st_uid == 0 && f.st_gid == 0 &&
           ReadFile(kVictim).value_or("") == kVictimText && ListDir(kVictimDir) == std::vector<std::string>{"victim"};
}

void ExpectVictimsUntouched()
{
    struct stat d {
    }, f{};
    EXPECT_EQ(stat(kVictimDir.c_str(), &d), 0);
    EXPECT_EQ(d.st_mode & 07777, 0755u);
    EXPECT_EQ(stat(kVictim.c_str(), &f), 0);
    EXPECT_EQ(f.st_mode & 07777, 0644u);
    EXPECT_EQ(f.st_uid, 0u);
    EXPECT_EQ(f.st_gid, 0u);
    EXPECT_EQ(ReadFile(kVictim).value_or("(none)"), kVictimText);
    EXPECT_EQ(ListDir(kVictimDir), std::vector<std::string>{"victim"});
}

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs `round` again and again for `seconds` (at most `most` rounds) or until
// the victims changed; the number of rounds run.
int RaceRounds(double seconds, int most, const std::function<void()> &round)
{
    const double end = Now() + seconds;
    int n = 0;
    while (n < most && Now() < end) {
        round();
        ++n;
        if (!VictimsUntouched()) break;
    }
    return n;
}

}  // namespace

// The move gives the file to the share's owner: the file moved only, never
// a link swapped in at its new name or moved itself, nor a file that has a
// name of root's elsewhere too.
TEST(ShareLinks, AMovedFileIsGivenAwayNeverWhatTookItsName)
{
    MountVolumes();
    const std::string share = "/volume1/share";
    UserWritable(share);
    const std::string src = share + "/src", dst = share + "/dst";
    VEMO_COPY_OPTION opt{};
    opt.move = 1;
    opt.overwrite = 1;

    // The source left for root to move, made before the move.
    auto userLink = [&] {
        return RunAsUser(kOtherUid, kOtherGid, [&] { return symlink(kVictim.c_str(), src.c_str()) == 0 ? 0 : 1; }) == 0;
    };
    // A box's kernel may let a user link root's files; here root makes it.
    auto secondName = [&] { return link(kVictim.c_str(), src.c_str()) == 0; };
    struct Case {
        const char *what;
        std::function<bool()> source;  // none: a user's loop races the move
    };
    const Case cases[] = {
        {"a link swapped in after the move", nullptr},
        {"a source that is a second name of root's file", secondName},
        {"a source that is the user's link to root's file", userLink},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetVictims();
        unlink(src.c_str());
        unlink(dst.c_str());
        if (!c.source) {
            const std::string spare = share + "/.spare";
            UserLoop user(kOtherUid, kOtherGid, [&] {
                if (symlink(kVictim.c_str(), spare.c_str()) == 0 || errno == EEXIST) rename(spare.c_str(), dst.c_str());
            });
            ASSERT_TRUE(user.Ready());
            int rounds = RaceRounds(3, 500, [&] {
                WriteFile(src, "x");
                VEMOCopyFile(src.c_str(), dst.c_str(), &opt);
            });
            user.Stop();
            EXPECT_GT(rounds, 0);
            RecordProperty("rounds", rounds);
        } else {
            ASSERT_TRUE(c.source());
            struct stat before, after;
            ASSERT_EQ(lstat(src.c_str(), &before), 0);
            // Moved as it is, only its owner left alone.
            EXPECT_EQ(VEMOCopyFile(src.c_str(), dst.c_str(), &opt), 0);
            ASSERT_EQ(lstat(dst.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            unlink(dst.c_str());
        }
        ExpectVictimsUntouched();
    }

    // Without anyone in the way the moved file is the share owner's.
    unlink(dst.c_str());
    WriteFile(src, "x");
    ASSERT_EQ(VEMOCopyFile(src.c_str(), dst.c_str(), &opt), 0);
    struct stat st;
    ASSERT_EQ(lstat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1024u);
    EXPECT_EQ(st.st_gid, 100u);
}

// Each folder root makes and then gives its mode: a user's loop keeps
// moving the new folder aside and putting a link to root's folder at its
// name. Root's folder keeps its mode.
TEST(ShareLinks, ANewFolderSwappedForALinkLeavesRootsFolderAsItWas)
{
    MountVolumes();
    FakeTool acl = InstallFakeTool(VEMO_COPY_ACL_TOOL);
    for (const char *dir : {"/volume1", "/volume1/share", "/volume2", "/volume2/share"}) UserWritable(dir);
    struct Case {
        const char *what;
        std::string made;               // the folder root makes (or moves into place)
        std::function<void()> prepare;  // before each round
        std::function<int()> call;
    };
    const Case cases[] = {
        {"the destination folder of a copy", "/volume1/share/dest", [] {},
         [] { return VEMOShareSetDestFolder("/volume1/share/dest", 0, 0777); }},
        {"a volume's @tmp for a folder moved aside", "/volume2/@tmp", [] { MakeDirs("/volume2/photo"); },
         [] {
             char out[256];
             return VEMOShareMove2Tmp("/volume2/photo", out, sizeof out);
         }},
        {"the private folder of a moved database", "/volume1/@database",
         [] {
             WriteTree("/volume2/@database/mysql", {{"ibdata", "db"}});
             WriteTree("/volume1/@tmp/mysql", {{"ibdata", "db"}});
         },
         [] {
             return VEMOShareMove("/volume2/@database/mysql", "/volume1/@database/mysql", VEMO_SHARE_MOVE_FROM_TMP,
                                  nullptr);
         }},
        {"share data moved in from @tmp", "/volume2/docs",
         [] {
             WriteTree("/volume1/docs", {{"a", "a"}});
             WriteTree("/volume2/@tmp/docs", {{"a", "a"}});
         },
         [] { return VEMOShareMove("/volume1/docs", "/volume2/docs", VEMO_SHARE_MOVE_FROM_TMP, nullptr); }},
        {"a folder moved to another volume", "/volume2/share/svc",
         [] {
             WriteTree("/volume1/svc", {{"a", "a"}});
         },
         [] { return VEMOCopyDirToExternal("/volume1/svc", "/volume2/share/svc", 1, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetVictims();
        acl.Clear();
        const std::string made = c.made, aside = c.made + ".aside", spare = c.made + ".spare";
        auto clean = [&] {
            for (const std::string &p :
                 {made, aside, spare, std::string("/volume1/@tmp"), std::string("/volume2/@tmp")}) {
                unlink(p.c_str());
                RemoveTree(p);
            }
        };
        // One step puts the link in the new folder's place (an exchange of
        // the two names), the next moves the folder out of the way.
        UserLoop user(kOtherUid, kOtherGid, [&] {
            symlink(kVictimDir.c_str(), spare.c_str());
            if (renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, made.c_str(), RENAME_EXCHANGE) == 0)
                rename(spare.c_str(), aside.c_str());
        });
        ASSERT_TRUE(user.Ready());
        int rounds = RaceRounds(2, 3000, [&] {
            clean();
            c.prepare();
            c.call();
        });
        user.Stop();
        EXPECT_GT(rounds, 0);
        RecordProperty(std::string("rounds ") + c.what, rounds);
        ExpectVictimsUntouched();
        clean();
        // The ACL tool is never given a name the user could have changed.
        for (const std::string &line : acl.CommandLines()) EXPECT_EQ(line.find(" " + made), std::string::npos) << line;
    }
}

// Links left where root's copy or move goes: nothing is written, made or
// moved through them.
TEST(ShareLinks, LinksAtTheDestinationAreNeverFollowed)
{
    MountVolumes();
    InstallFakeTool(VEMO_COPY_ACL_TOOL);
    UserWritable("/volume1/share");
    WriteTree("/volume1/svc", {{"conf", "c"}, {"data/d", "d"}});
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                        [] {
                            return symlink(kVictimDir.c_str(), "/volume1/share/todir") == 0 &&
                                           symlink(kVictim.c_str(), "/volume1/share/tofile") == 0
                                       ? 0
                                       : 1;
                        }),
              0);
    struct Case {
        const char *what;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"a folder moved over a link to root's folder",
         [] { return VEMOCopyDirToExternal("/volume1/svc", "/volume1/share/todir", 1, nullptr); }},
        {"a folder moved over a link to root's file",
         [] { return VEMOCopyDirToExternal("/volume1/svc", "/volume1/share/tofile", 1, nullptr); }},
        {"a tree copied onto a link to root's folder",
         [] { return VEMOCopyDirectory("/volume1/svc", "/volume1/share/todir", nullptr); }},
        {"a tree copied below a link to root's folder",
         [] { return VEMOCopyDirectory("/volume1/svc", "/volume1/share/todir/svc", nullptr); }},
        {"a file moved below a link to root's folder",
         [] {
             WriteFile("/volume1/share/f", "f");
             VEMO_COPY_OPTION opt{};
             opt.move = 1;
             opt.overwrite = 1;
             return VEMOCopyFile("/volume1/share/f", "/volume1/share/todir/victim", &opt);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetVictims();
        EXPECT_EQ(c.call(), -1);
        ExpectVictimsUntouched();
        EXPECT_EQ(ReadFile("/volume1/svc/data/d"), "d");
    }
}

// A folder removed by name inside a share: a user's link on the way, put
// there before the call or swapped in for a folder while it runs, never
// leads the removal to root's folder.
TEST(ShareLinks, ARemovalNeverFollowsALinkOnTheWay)
{
    MountVolumes();
    const std::string share = "/volume1/share", sub = share + "/u/sub", path = sub + "/victim";
    UserWritable(share);
    UserWritable(share + "/u");
    // Planted before: the folder named resolves to root's own.
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [&] { return symlink(kVictimDir.c_str(), sub.c_str()) == 0 ? 0 : 1; }),
              0);
    EXPECT_EQ(SHAREIRemoveDir(path.c_str(), 0), 1);
    ExpectVictimsUntouched();
    unlink(sub.c_str());

    // Swapped while root checks and removes: the user exchanges the real
    // folder with a link to root's folder and back.
    const std::string spare = share + "/u/spare";
    UserLoop user(kOtherUid, kOtherGid, [&] {
        symlink(kVictimDir.c_str(), spare.c_str());
        renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, sub.c_str(), RENAME_EXCHANGE);
    });
    ASSERT_TRUE(user.Ready());
    int rounds = RaceRounds(2, 2000, [&] {
        // (through the link, root's file at the name keeps mkdir out)
        (void)!mkdir(sub.c_str(), 0777);
        (void)!mkdir(path.c_str(), 0777);
        SHAREIRemoveDir(path.c_str(), 0);
    });
    user.Stop();
    EXPECT_GT(rounds, 0);
    RecordProperty("rounds", rounds);
    ExpectVictimsUntouched();

    // Without anyone in the way the folder goes.
    RemoveTree(share + "/u");
    UserWritable(sub);
    WriteFile(path + "/f", "f");
    EXPECT_EQ(SHAREIRemoveDir(path.c_str(), 0), 1);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(sub));
}

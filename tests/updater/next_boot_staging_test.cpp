// The staging of hda1.tgz, the packages and the index database on the
// update volume, in the process: the choice between decompressing and
// moving by the free room, and what a failed staging leaves behind.
#include <sys/mount.h>
#include <sys/statfs.h>

#include <map>

#include "private/vemo_run.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_stages.h"
#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::Exists;
using vemo::test::ListDir;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;

namespace {

const std::string kPatch = "/tmp/patch";
const std::string kVolume = "/volume1";

class NextBootStaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatch.c_str());
        snprintf(gszVolume, sizeof gszVolume, "%s", kVolume.c_str());
        vemo::test::MountTmpfs(kVolume, 16 << 20);
        // A small root file system as a tar, and the patch's xz stream of it.
        vemo::test::WriteTree("/tmp/newroot", {{"etc.defaults/VERSION", "buildnumber=\"3800\"\n"},
                                               {"bin/tool", std::string(50000, 'x')}});
        ASSERT_EQ(vemo::RunCommand({"/bin/tar", "-C", "/tmp/newroot", "-cf", "/tmp/hda1.tar", "etc.defaults", "bin"}),
                  0);
        std::string xz;
        vemo::RunOptions opt;
        opt.output = &xz;
        ASSERT_EQ(vemo::RunCommand({"/usr/bin/xz", "-c", "/tmp/hda1.tar"}, opt), 0);
        tgz_ = xz;
        MakePatch();
    }

    void MakePatch()
    {
        WriteFile(kPatch + "/hda1.tgz", tgz_);
        WriteFile(kPatch + "/packages/Note.package", "package\n");
        WriteFile(kPatch + "/indexdb.tgz", "index\n");
    }

    // Empties the volume and puts the patch back as it was.
    void Reset()
    {
        for (const std::string &name : ListDir(kVolume)) vemo::test::RemoveTree(kVolume + "/" + name);
        MakePatch();
    }

    long long FreeKB()
    {
        struct statfs fs;
        EXPECT_EQ(statfs(kVolume.c_str(), &fs), 0);
        return static_cast<long long>((static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize) >> 10);
    }

    int Stage(const UPDTPatchVersion &patch, int forceDecompress = 0)
    {
        UpdtRun run;
        run.opt.blForceDecompress = forceDecompress != 0;
        run.patch = patch;
        return UPDTStageNextBoot(run);
    }

    std::string tgz_;
};

}  // namespace

TEST_F(NextBootStaging, DecompressesOnlyWithRoomForAllThreeSizesAndTenMegabytes)
{
    UPDTPatchVersion patch = {};
    patch.packageextractsize = 1;
    patch.indexdbextractsize = 1;
    long long freeKB = FreeKB();

    // Free space of exactly the need plus 10240 kilobytes decompresses.
    patch.extractsize = freeKB - 10240 - 2;
    ASSERT_EQ(Stage(patch), UPDT_OK);
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgrade.tar"), ReadFile("/tmp/hda1.tar"));
    EXPECT_FALSE(Exists(kVolume + "/VemoUpgrade.tar.gz"));
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgradePackages/Note.package"), "package\n");
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgradeIndexdb.tgz"), "index\n");
    EXPECT_EQ(Progress(), "C:70:      ");

    // One kilobyte less moves the archive as it is.
    Reset();
    ASSERT_EQ(FreeKB(), freeKB);
    patch.extractsize += 1;
    SyslogCapture log;
    ASSERT_EQ(Stage(patch), UPDT_OK);
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgrade.tar.gz"), tgz_);
    EXPECT_FALSE(Exists(kVolume + "/VemoUpgrade.tar"));
    EXPECT_FALSE(Exists(kPatch + "/hda1.tgz"));
    EXPECT_TRUE(
        HasText(log, "Require " + std::to_string(freeKB + 1) + " KB > free space " + std::to_string(freeKB) + " KB"))
        << log.Joined();

    // -x decompresses also without sizes in the patch record.
    Reset();
    ASSERT_EQ(Stage(UPDTPatchVersion{}, 1), UPDT_OK);
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgrade.tar"), ReadFile("/tmp/hda1.tar"));
}

TEST_F(NextBootStaging, FailedStagingLeavesNothingHalfStagedAndKeepsThePatch)
{
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;  // never room: the archive is moved

    // A corrupt stream: the half-written tar goes.
    WriteFile(kPatch + "/hda1.tgz", "not an xz stream");
    {
        SyslogCapture log;
        EXPECT_EQ(Stage(huge, 1), UPDT_ERR_STAGING);
        EXPECT_TRUE(HasText(log, "Fail to move/extract hda1 and packages!!"));
        EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{});
        EXPECT_EQ(ListDir(kPatch), (std::vector<std::string>{"hda1.tgz", "indexdb.tgz", "packages"}));
    }

    // Packages that cannot be moved (their folder is read-only): the
    // archive already moved goes back into the patch.
    Reset();
    std::string packages = kPatch + "/packages";
    ASSERT_EQ(mount(packages.c_str(), packages.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(nullptr, packages.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    {
        SyslogCapture log;
        EXPECT_EQ(Stage(huge), UPDT_ERR_STAGING);
        EXPECT_TRUE(HasText(log, "mv packages to /volume1/VemoUpgradePackages fail.")) << log.Joined();
        EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(kPatch + "/hda1.tgz"), tgz_);
        EXPECT_EQ(ReadFile(kPatch + "/packages/Note.package"), "package\n");
        EXPECT_TRUE(Exists(kPatch + "/indexdb.tgz"));
    }
    umount(packages.c_str());

    // What an earlier run left cannot be removed: nothing is staged beside it.
    Reset();
    vemo::test::MountTmpfs(kVolume + "/VemoUpgradePackages", 1 << 20);
    {
        SyslogCapture log;
        EXPECT_EQ(Stage(huge), UPDT_ERR_STAGING);
        EXPECT_TRUE(log.Contains("remove /volume1/VemoUpgradePackages fail")) << log.Joined();
        EXPECT_FALSE(Exists(kVolume + "/VemoUpgrade.tar.gz"));
        EXPECT_EQ(ReadFile(kPatch + "/hda1.tgz"), tgz_);
    }
}

namespace {

// The volume's staged files and their contents (folders by their entries).
std::map<std::string, std::string> StagedSet()
{
    std::map<std::string, std::string> set;
    for (const std::string &name : ListDir(kVolume)) {
        std::string path = kVolume + "/" + name;
        if (name == "VemoUpgradePackages") {
            for (const std::string &p : ListDir(path)) set[name + "/" + p] = ReadFile(path + "/" + p).value_or("");
        } else {
            set[name] = ReadFile(path).value_or("");
        }
    }
    return set;
}

}  // namespace

TEST_F(NextBootStaging, ASecondRunKeepsWhatTheFirstStaged)
{
    UPDTPatchVersion roomy = {};
    roomy.extractsize = 1;
    roomy.packageextractsize = 1;
    roomy.indexdbextractsize = 1;
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;

    // Decompress mode keeps hda1.tgz in the patch (decompressed again), move
    // mode moves everything: either way the second run ends with the set
    // of the first.
    for (const UPDTPatchVersion &patch : {roomy, huge}) {
        SCOPED_TRACE(patch.extractsize);
        Reset();
        ASSERT_EQ(Stage(patch), UPDT_OK);
        std::map<std::string, std::string> first = StagedSet();
        ASSERT_EQ(first.size(), 3u);
        ASSERT_EQ(Stage(patch), UPDT_OK);
        EXPECT_EQ(StagedSet(), first);
    }

    // A patch that carries only new packages replaces only them.
    Reset();
    ASSERT_EQ(Stage(huge), UPDT_OK);
    WriteFile(kPatch + "/packages/Other.package", "other\n");
    ASSERT_EQ(Stage(huge), UPDT_OK);
    EXPECT_EQ(ListDir(kVolume + "/VemoUpgradePackages"), std::vector<std::string>{"Other.package"});
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgrade.tar.gz"), tgz_);
    EXPECT_EQ(ReadFile(kVolume + "/VemoUpgradeIndexdb.tgz"), "index\n");

    // A failed rerun removes what it made and keeps what it did not replace.
    Reset();
    ASSERT_EQ(Stage(huge), UPDT_OK);
    WriteFile(kPatch + "/hda1.tgz", "not an xz stream");
    EXPECT_EQ(Stage(huge, 1), UPDT_ERR_STAGING);
    EXPECT_EQ(ListDir(kVolume), (std::vector<std::string>{"VemoUpgradeIndexdb.tgz", "VemoUpgradePackages"}));
}

namespace {

// The patch's three items as MakePatch writes them, and a second package.
std::map<std::string, std::string> PatchSet()
{
    std::map<std::string, std::string> set;
    for (const char *name : {"hda1.tgz", "indexdb.tgz"}) set[name] = ReadFile(kPatch + "/" + name).value_or("<none>");
    for (const std::string &p : ListDir(kPatch + "/packages"))
        set["packages/" + p] = ReadFile(kPatch + "/packages/" + p).value_or("");
    return set;
}

}  // namespace

TEST_F(NextBootStaging, AFailedMoveIsPutBackWhereverTheCommandLeftIt)
{
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;  // the archive is moved as well
    ASSERT_EQ(vemo::RunCommand({"/bin/cp", "/bin/mv", "/tmp/real-mv"}), 0);
    struct Case {
        const char *what;
        std::string shell;  // the fake mv; "$2" is the source, "$3" the target
    } cases[] = {
        {"packages moved, then a failure", "/tmp/real-mv \"$@\" || exit 1\ncase \"$2\" in */packages) exit 1 ;; esac"},
        {"indexdb.tgz moved, then a failure",
         "/tmp/real-mv \"$@\" || exit 1\ncase \"$2\" in */indexdb.tgz) exit 1 ;; esac"},
        {"hda1.tgz moved, then a failure", "/tmp/real-mv \"$@\" || exit 1\ncase \"$2\" in */hda1.tgz) exit 1 ;; esac"},
        // A move to another file system: copied whole, then the source's
        // removal cut short.
        {"packages copied, the source half removed",
         "case \"$2\" in */packages) cp -a \"$2\" \"$3\"; rm \"$2/Note.package\"; exit 1 ;; esac\n"
         "exec /tmp/real-mv \"$@\""},
        // ... or the copy cut short.
        {"packages half copied",
         "case \"$2\" in */packages) mkdir \"$3\"; head -c 3 \"$2/Big.package\" >\"$3/Big.package\"; exit 1 ;; esac\n"
         "exec /tmp/real-mv \"$@\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        WriteFile(kPatch + "/packages/Big.package", std::string(100000, 'b'));
        std::map<std::string, std::string> patch = PatchSet();
        vemo::test::FakeToolOptions fake;
        fake.shell = c.shell;
        vemo::test::InstallFakeTool("/bin/mv", fake);
        SyslogCapture log;
        EXPECT_EQ(Stage(huge), UPDT_ERR_STAGING);
        EXPECT_TRUE(HasText(log, "Fail to move/extract hda1 and packages!!")) << log.Joined();
        // Everything is back in the patch, whole; nothing is left staged.
        EXPECT_EQ(PatchSet(), patch);
        EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{});
        ASSERT_EQ(vemo::RunCommand({"/bin/cp", "/tmp/real-mv", "/bin/mv"}), 0);
    }
}

TEST_F(NextBootStaging, AnArchiveIsTestedBeforeItIsMoved)
{
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;
    for (const std::string &damaged : {tgz_.substr(0, tgz_.size() - 64), std::string("not an xz stream")}) {
        SCOPED_TRACE(damaged.size());
        Reset();
        WriteFile(kPatch + "/hda1.tgz", damaged);
        SyslogCapture log;
        EXPECT_EQ(Stage(huge), UPDT_ERR_STAGING);
        EXPECT_TRUE(HasText(log, "/tmp/patch/hda1.tgz is damaged: it is not staged")) << log.Joined();
        EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(kPatch + "/hda1.tgz"), damaged);
        EXPECT_EQ(ListDir(kPatch), (std::vector<std::string>{"hda1.tgz", "indexdb.tgz", "packages"}));
    }
}

TEST_F(NextBootStaging, NothingOutsideThePatchIsStaged)
{
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;
    // A whole archive outside the patch.
    WriteFile("/tmp/elsewhere/hda1.tgz", tgz_);
    struct Case {
        const char *item;
        const char *target;
        int forceDecompress;
    } cases[] = {
        {"packages", "/etc", 0},
        {"indexdb.tgz", "/etc/passwd", 0},
        {"hda1.tgz", "/tmp/elsewhere/hda1.tgz", 0},
        {"hda1.tgz", "/tmp/elsewhere/hda1.tgz", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.forceDecompress ? " -x" : ""));
        vemo::test::RemoveTree(kPatch);
        Reset();
        // What an earlier run staged stays as it is.
        WriteFile(kVolume + "/VemoUpgrade.tar.gz", "earlier root");
        WriteFile(kVolume + "/VemoUpgradeIndexdb.tgz", "earlier index");
        std::string link = kPatch + "/" + c.item;
        vemo::test::RemoveTree(link);
        ASSERT_EQ(symlink(c.target, link.c_str()), 0);
        SyslogCapture log;
        EXPECT_EQ(Stage(huge, c.forceDecompress), UPDT_ERR_STAGING);
        EXPECT_TRUE(HasText(log, link + " in the patch is a symbolic link: it is not staged")) << log.Joined();
        EXPECT_EQ(ListDir(kVolume), (std::vector<std::string>{"VemoUpgrade.tar.gz", "VemoUpgradeIndexdb.tgz"}));
        EXPECT_EQ(ReadFile(kVolume + "/VemoUpgrade.tar.gz"), "earlier root");
        EXPECT_EQ(ReadFile(kVolume + "/VemoUpgradeIndexdb.tgz"), "earlier index");
        EXPECT_TRUE(Exists(kPatch + "/hda1.tgz"));
    }
    EXPECT_EQ(ReadFile("/tmp/elsewhere/hda1.tgz"), tgz_);

    // A link inside the packages folder is staged as the link it is.
    vemo::test::RemoveTree(kPatch);
    Reset();
    ASSERT_EQ(symlink("/etc", (kPatch + "/packages/conf").c_str()), 0);
    ASSERT_EQ(Stage(huge), UPDT_OK);
    char target[64] = {};
    ASSERT_GT(readlink((kVolume + "/VemoUpgradePackages/conf").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/etc");
}

namespace {

// The volume's entries other than the staged set.
std::vector<std::string> Others()
{
    std::vector<std::string> others;
    for (const std::string &name : ListDir(kVolume))
        if (name.rfind("VemoUpgrade", 0) != 0) others.push_back(name);
    return others;
}

}  // namespace

TEST_F(NextBootStaging, GroupInstallToolsComeOutOfAFreshFolder)
{
    // A root with the group-install tools.
    vemo::test::WriteTree("/tmp/grroot", {{"sbin/lvm", "lvm tool\n"},
                                          {"usr/vemo/bin/spacetool", "space tool\n"},
                                          {"lib/modules/dm-mod.ko", "module\n"}});
    auto archive = [](const std::vector<std::string> &members) {
        std::vector<std::string> tar = {"/bin/tar", "-C", "/tmp/grroot", "-cf", "/tmp/gr.tar"};
        tar.insert(tar.end(), members.begin(), members.end());
        EXPECT_EQ(vemo::RunCommand(tar), 0);
        std::string xz;
        vemo::RunOptions opt;
        opt.output = &xz;
        EXPECT_EQ(vemo::RunCommand({"/usr/bin/xz", "-c", "/tmp/gr.tar"}, opt), 0);
        return xz;
    };
    const std::string whole = archive({"sbin", "usr", "lib"});
    WriteFile("/tmp/lock.grinst", "");
    UPDTPatchVersion roomy = {};
    roomy.extractsize = roomy.packageextractsize = roomy.indexdbextractsize = 1;

    // The tools land at their places on the volume; nothing else stays.
    Reset();
    WriteFile(kPatch + "/hda1.tgz", whole);
    {
        SyslogCapture log;
        ASSERT_EQ(Stage(roomy), UPDT_OK) << log.Joined();
    }
    EXPECT_EQ(ReadFile(kVolume + "/sbin/lvm"), "lvm tool\n");
    EXPECT_EQ(ReadFile(kVolume + "/usr/vemo/bin/spacetool"), "space tool\n");
    EXPECT_EQ(ReadFile(kVolume + "/lib/modules/dm-mod.ko"), "module\n");
    EXPECT_EQ(Others(), (std::vector<std::string>{"lib", "sbin", "usr"}));

    // A user's folder link at the volume's sbin: nothing is written through
    // it, the staging fails and leaves no extraction behind.
    Reset();
    WriteFile(kPatch + "/hda1.tgz", whole);
    ASSERT_EQ(mkdir("/tmp/elsewhere-sbin", 0777), 0);
    ASSERT_EQ(chmod("/tmp/elsewhere-sbin", 0777), 0);
    std::string sbin = kVolume + "/sbin";
    // (the volume's top as a user who may write there finds it)
    ASSERT_EQ(chmod(kVolume.c_str(), 0777), 0);
    ASSERT_EQ(vemo::test::RunAsUser(vemo::test::kOtherUid, vemo::test::kOtherUid,
                                    [&] { return symlink("/tmp/elsewhere-sbin", sbin.c_str()) == 0 ? 0 : 1; }),
              0);
    {
        SyslogCapture log;
        EXPECT_EQ(Stage(roomy), UPDT_ERR_STAGING);
        EXPECT_TRUE(log.Contains("fail to make the folder sbin of sbin/lvm in /volume1")) << log.Joined();
    }
    EXPECT_EQ(ListDir("/tmp/elsewhere-sbin"), std::vector<std::string>{});
    EXPECT_EQ(Others(), std::vector<std::string>{"sbin"});
    EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{"sbin"});
    ASSERT_EQ(chmod(kVolume.c_str(), 0755), 0);

    // A root without one of the tools: the extraction fails and leaves
    // none of its members.
    Reset();
    WriteFile(kPatch + "/hda1.tgz", archive({"sbin"}));
    {
        SyslogCapture log;
        EXPECT_EQ(Stage(roomy), UPDT_ERR_STAGING);
        EXPECT_TRUE(log.Contains("UPDTExecute(/bin/tar -xf")) << log.Joined();
    }
    EXPECT_EQ(ListDir(kVolume), std::vector<std::string>{});
    unlink("/tmp/lock.grinst");
}

TEST_F(NextBootStaging, WhatAKilledRunLeftUnderTheTemporaryNamesIsTakenBack)
{
    UPDTPatchVersion huge = {};
    huge.extractsize = 1LL << 40;
    UPDTPatchVersion roomy = {};
    roomy.extractsize = roomy.packageextractsize = roomy.indexdbextractsize = 1;
    // A cut decompression, and the items a move had taken out of the patch
    // before the kill: the rerun stages the whole set under the final names.
    for (const UPDTPatchVersion &p : {roomy, huge}) {
        SCOPED_TRACE(p.extractsize);
        Reset();
        WriteFile(kVolume + "/.VemoUpgrade.tar.tmp", "half a tar");
        ASSERT_EQ(vemo::RunCommand({"/bin/mv", kPatch + "/packages", kVolume + "/.VemoUpgradePackages.tmp"}), 0);
        ASSERT_EQ(vemo::RunCommand({"/bin/mv", kPatch + "/indexdb.tgz", kVolume + "/.VemoUpgradeIndexdb.tgz.tmp"}), 0);
        SyslogCapture log;
        ASSERT_EQ(Stage(p), UPDT_OK) << log.Joined();
        std::map<std::string, std::string> set = StagedSet();
        std::map<std::string, std::string> want = {{"VemoUpgradeIndexdb.tgz", "index\n"},
                                                   {"VemoUpgradePackages/Note.package", "package\n"}};
        if (p.extractsize == 1) want["VemoUpgrade.tar"] = ReadFile("/tmp/hda1.tar").value_or("");
        else want["VemoUpgrade.tar.gz"] = tgz_;
        EXPECT_EQ(set, want);
    }
}

TEST_F(NextBootStaging, EachItemIsSyncedBeforeItsNameAndTheVolumeAfter)
{
    // The traced run: a staging in move mode and one decompressed.
    if (getenv("VEMO_STAGING_TRACED")) {
        UPDTPatchVersion roomy = {};
        roomy.extractsize = roomy.packageextractsize = roomy.indexdbextractsize = 1;
        EXPECT_EQ(Stage(roomy), UPDT_OK);
        return;
    }
    std::string why;
    std::string trace = vemo::test::TraceSelf("NextBootStaging.EachItemIsSyncedBeforeItsNameAndTheVolumeAfter",
                                              "VEMO_STAGING_TRACED", &why);
    ASSERT_FALSE(trace.empty()) << why;
    for (const char *name : {"VemoUpgrade.tar", "VemoUpgradePackages", "VemoUpgradeIndexdb.tgz"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(vemo::test::RenameSynced(trace, kVolume + "/" + name, kVolume, &why)) << why;
    }
}

// Creating and changing shares: the plug-ins around the change, the name
// checks, the folder, and the settings that follow a renamed share.
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "share_request.h"
#include "vemo_share.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_mresult.h"

using namespace vemo::test;
using namespace shares_test;

// Drives VEMOShareSet from the outside: each test sends a request and then checks its traces in
// smb.conf, the share database, the folders on disk and the log of a recording plug-in. A null
// first argument creates a share, an existing name changes that share, and the request holds the
// wanted name, path, status and comment. Refused or failed changes are checked as closely as
// successful ones, usually by comparing the whole text of smb.conf before and after. The fixture
// sets up two small volumes, two shares and the plug-in before each test. The last two tests look
// at the database itself, across processes and rebuilds.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Two separate mounts, so moving a share from one to the other means copying its data, while a
// move within one can be a plain rename.
const std::string kVol1 = "/volumeUSB1/usbshare";
const std::string kVol2 = "/volumeUSB2/usbshare";
const char *const kPluginLog = "/tmp/share_set.log";

// A "share_set" plug-in that logs its phase and arguments, one line a run.
void InstallPlugin()
{
    // The version query is answered and leaves before the echo, so it adds no line to the log. The
    // form ${NAME-} gives an empty text for an unset variable, which is why a create logs
    // "ORIGIN=::".
    WriteFile("/usr/libexec/share_set/record",
              "#!/bin/sh\n"
              "if [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 ORIGIN=${ORIGIN_SHARE_NAME-}:${ORIGIN_SHARE_PATH-}:${ORIGIN_SHARE_STATUS-}"
              " SHARE=$SHARE_NAME:$SHARE_PATH:$SHARE_STATUS RESULT=$RESULT\" >> /tmp/share_set.log\n",
              0755);
}

// Reads the log afresh on each call, so a test sees the lines added since it last looked.
std::vector<std::string> PluginLines() { return FileLines(kPluginLog); }

using Request = vemo::test::ShareRequest;

// Gives -1 when the lookup fails. That value has every bit set, so a test that expects a status
// bit to be clear also fails for a share that has vanished.
int StatusOf(const char *szName)
{
    VEMOSHARE *p = nullptr;
    int status = VEMOShareGet(szName, &p) == 0 ? p->status : -1;
    VEMOShareFree(p);
    return status;
}

// Returns the name as the share's record spells it, which can differ in case from the name asked
// for. The text is copied into the string before the record is freed.
std::string NameOf(const char *szName)
{
    VEMOSHARE *p = nullptr;
    std::string name = VEMOShareGet(szName, &p) == 0 ? p->szName : "";
    VEMOShareFree(p);
    return name;
}

class ShareSet : public ::testing::Test {
protected:
    // The volumes are mounted before any folder is made, since a mount would hide folders made
    // earlier under its mount point. Their 4 MiB size matters to later tests: it holds the 1200
    // KiB of the failing-move test, and is too little for file indexing.
    void SetUp() override
    {
        MountTmpfs(kVol1, 4 << 20, "/dev/sdq1");
        MountTmpfs(kVol2, 4 << 20, "/dev/sdr1");
        WriteAccounts();
        MakeDirs(kVol1 + "/docs");
        MakeDirs(kVol1 + "/public");
        WriteSmbConf(Section("docs", kVol1 + "/docs") + Section("public", kVol1 + "/public"));
        InstallPlugin();
    }
};

}  // namespace

TEST_F(ShareSet, CreateMakesTheFolderAndRunsThePlugins)
{
    Request req("photos", kVol2 + "/photos");
    // The null first argument asks for a new share; no share of that name may exist yet.
    ASSERT_EQ(VEMOShareSet(nullptr, &req.share, nullptr), 0);
    struct stat st;
    ASSERT_EQ(stat((kVol2 + "/photos").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so the mode has to
    // be exactly 0777 whatever the umask.
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_NE(ReadFile(VEMO_SHARE_SMB_CONF)->find("[photos]\n"), std::string::npos);
    EXPECT_EQ(NameOf("PHOTOS"), "photos");
    // The whole log is compared, so each phase has to run exactly once, --pre before --post, with
    // the origin fields empty because nothing existed before.
    EXPECT_EQ(PluginLines(), (std::vector<std::string>{
                                 "--pre ORIGIN=:: SHARE=photos:" + kVol2 + "/photos:normal RESULT=0",
                                 "--post ORIGIN=:: SHARE=photos:" + kVol2 + "/photos:normal RESULT=0",
                             }));

    // An existing name (any case) is refused.
    Request again("Photos", kVol2 + "/photos2");
    // The new path is free, so only the name, equal to "photos" but for its case, can cause the
    // refusal.
    EXPECT_EQ(VEMOShareSet(nullptr, &again.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_EXISTS);
    EXPECT_FALSE(Exists(kVol2 + "/photos2"));
    // A refusal for an existing name still reaches the --post phase, which is told of the failure
    // by RESULT=-1.
    EXPECT_EQ(PluginLines().back(), "--post ORIGIN=:: SHARE=Photos:" + kVol2 + "/photos2:normal RESULT=-1");
}

TEST_F(ShareSet, AUsersLinkAtTheNewSharesFolderLeavesRootsFolderAsItWas)
{
    // A disk whose root everyone may write, where a local user put a link
    // to a folder of root's at the new share's name.
    const std::string victim = kVol2 + "/rootdir";
    MakeDirs(victim);
    // The mode 0755 differs from the 0777 that a new share's folder gets, so a chmod that went
    // through the link would show up below.
    ASSERT_EQ(chmod(victim.c_str(), 0755), 0);
    ASSERT_EQ(chmod(kVol2.c_str(), 0777), 0);
    // The link is made under another uid, so it belongs to that user and not to root. The inner
    // function gives 0 on success, which RunAsUser is expected to hand back.
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                        [&] { return symlink(victim.c_str(), (kVol2 + "/photos").c_str()) == 0 ? 0 : 1; }),
              0);
    Request req("photos", kVol2 + "/photos");
    EXPECT_EQ(VEMOShareSet(nullptr, &req.share, nullptr), -1);
    struct stat st;
    // Looks at the target by its own path, so the answer does not depend on what became of the
    // link.
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF)->find("[photos]\n"), std::string::npos);
}

TEST_F(ShareSet, RefusedRequestsChangeNothing)
{
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    // The first six rows fail on the name, some of them in mixed or upper case; the last has a
    // good name and fails on the double quotes in its comment, with another error code.
    struct {
        const char *name;
        const char *comment;
        int code;
    } cases[] = {
        {".", "", VLIBERR_BAD_SHARE_NAME},           {"..", "", VLIBERR_BAD_SHARE_NAME},
        {"global", "", VLIBERR_BAD_SHARE_NAME},      {"Printers", "", VLIBERR_BAD_SHARE_NAME},
        {"HOME", "", VLIBERR_BAD_SHARE_NAME},        {"a/b", "", VLIBERR_BAD_SHARE_NAME},
        {"ok", "say \"hi\"", VLIBERR_BAD_PARAMETER},
    };
    for (const auto &c : cases) {
        Request req(c.name, kVol2 + "/x", 0, c.comment);
        EXPECT_EQ(VEMOShareSet(nullptr, &req.share, nullptr), -1) << c.name;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.name;
        // The same bad values are tried again as a change of an existing share, so both ways into
        // VEMOShareSet have to apply the checks.
        Request rename(c.name, kVol1 + "/docs", 0, c.comment);
        EXPECT_EQ(VEMOShareSet("docs", &rename.share, nullptr), -1) << c.name;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.name;
    }
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
    EXPECT_FALSE(Exists(kVol2 + "/x"));
    // Not even --pre was run: these refusals come before the plug-ins, unlike the one for an
    // existing name, which leaves a --post line.
    EXPECT_TRUE(PluginLines().empty());

    // "homes" is a share name like any other.
    Request homes("homes", kVol2 + "/homes");
    EXPECT_EQ(VEMOShareSet(nullptr, &homes.share, nullptr), 0);
}

TEST_F(ShareSet, RenameOnTheSameVolume)
{
    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "support_s2s=\"yes\"\n");
    FakeTool rm = InstallFakeTool(VEMO_S2S_RM_WATCHED), add = InstallFakeTool(VEMO_S2S_ADD_WATCHED);
    InstallFakeTool(VEMO_S2S_SYNC_REALTIME);
    // Only the case: the share keeps its key and its folder moves with it;
    // the share-to-share watch follows.
    Request upper("Docs", kVol1 + "/Docs");
    // The old and the new name are equal when case is ignored, so this must not be refused as a
    // clash of the share with itself.
    ASSERT_EQ(VEMOShareSet("docs", &upper.share, nullptr), 0);
    EXPECT_EQ(NameOf("docs"), "Docs");
    EXPECT_TRUE(Exists(kVol1 + "/Docs"));
    // tmpfs tells docs and Docs apart, so both checks are needed to show a move and not a second
    // folder.
    EXPECT_FALSE(Exists(kVol1 + "/docs"));
    // The old watch is removed by the old name and path; the new one is added with the old name,
    // the new name and the new path.
    EXPECT_EQ(rm.CommandLines(), std::vector<std::string>{"docs " + kVol1 + "/docs 0 0"});
    EXPECT_EQ(add.CommandLines(), std::vector<std::string>{"docs Docs " + kVol1 + "/Docs 0"});
    EXPECT_EQ(PluginLines().front(),
              "--pre ORIGIN=docs:" + kVol1 + "/docs:normal SHARE=Docs:" + kVol1 + "/Docs:normal RESULT=0");

    // Onto another share: 0x1300 before anything changes.
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    Request clash("public", kVol1 + "/public");
    // Both the name and the path belong to the share "public", and the folder of "Docs" must not
    // be moved over it.
    EXPECT_EQ(VEMOShareSet("Docs", &clash.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_EXISTS);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
    EXPECT_TRUE(Exists(kVol1 + "/Docs"));
    // Still the one call from the first rename: the refused one did not touch the watch.
    EXPECT_EQ(rm.CommandLines().size(), 1u);

    // A share that is not there.
    Request ghost("ghost2", kVol1 + "/ghost2");
    EXPECT_EQ(VEMOShareSet("ghost", &ghost.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
}

TEST_F(ShareSet, SettingsFollowARename)
{
    // Switches both copy functions on in the defaults, ahead of the rows that look at their folder
    // keys.
    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "usbcopy=\"yes\"\nsdcopy=\"yes\"\n");
    // Each row gives the text of the info file before docs is renamed to papers, and the value one
    // key has to hold afterwards. An absent defshare comes out as "public", while an absent FTP
    // root or copy folder stays absent. A value naming another share is left alone.
    struct {
        const char *what;
        std::string info;
        const char *key;
        const char *expect;  // nullptr: absent afterwards
    } cases[] = {
        {"defshare", "defshare=\"docs\"\n", "defshare", "papers"},
        {"defshare absent", "", "defshare", "public"},
        {"defshare other", "defshare=\"public\"\n", "defshare", "public"},
        {"ftp root any case", "ftpanonymousroot=\"DOCS\"\n", "ftpanonymousroot", "papers"},
        {"ftp root absent", "", "ftpanonymousroot", nullptr},
        {"usb copy", "usbcopyfolder=\"docs\"\n", "usbcopyfolder", "papers"},
        {"sd copy absent", "", "sdcopyfolder", nullptr},
    };
    for (const auto &c : cases) {
        // Written anew for each row, so a key set by one row cannot reach the next.
        WriteFile(VLIBC_INFO_CONF, c.info);
        Request papers("papers", kVol1 + "/papers");
        ASSERT_EQ(VEMOShareSet("docs", &papers.share, nullptr), 0) << c.what;
        char szValue[64] = "";
        // A return of 0 is taken as the key being absent; szValue starts empty, so a failed read
        // cannot match an expected name.
        const int r = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, c.key, szValue, sizeof szValue, 0);
        if (c.expect) {
            EXPECT_STREQ(szValue, c.expect) << c.what;
        } else {
            EXPECT_EQ(r, 0) << c.what;
        }
        // Renames the share back, since each row starts from a share called docs at its first
        // path.
        Request back("docs", kVol1 + "/docs");
        ASSERT_EQ(VEMOShareSet("papers", &back.share, nullptr), 0) << c.what;
    }
}

TEST_F(ShareSet, AFailedMoveLeavesTheShareAsItWas)
{
    WriteFile(kVol1 + "/docs/a.txt", "a");
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    Request moved("docs", kVol2 + "/docs");
    // The data cannot reach a read-only volume.
    ASSERT_EQ(mount(nullptr, kVol2.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(VEMOShareSet("docs", &moved.share, nullptr), -1);
    // Writable again before the checks, so what follows sees the volume in its usual state.
    ASSERT_EQ(mount(nullptr, kVol2.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // The share must not stay blocked after the failure, neither in its record nor, as the next
    // check shows, in smb.conf.
    EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_FORBIDDEN, 0);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF)->find("forbidden"), std::string::npos);
    EXPECT_NE(ReadFile(VEMO_SHARE_SMB_CONF)->find("path=" + kVol1 + "/docs\n"), std::string::npos);
    EXPECT_EQ(ReadFile(kVol1 + "/docs/a.txt"), "a");
    // "RESULT=-1" is nine characters long, so this compares just the end of the last line, the
    // outcome given to the last plug-in run.
    EXPECT_EQ(PluginLines().back().substr(PluginLines().back().size() - 9), "RESULT=-1");

    // A volume root cannot move.
    WriteSmbConf(conf + Section("usb", kVol1));
    Touch(VEMO_SHARE_SMB_CONF, 20);
    Request usb("usb", kVol2 + "/usb");
    EXPECT_EQ(VEMOShareSet("usb", &usb.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MISSING_PART);
}

// Fills the volume but for about `leave` bytes.
static void FillVolume(const std::string &vol, off_t leave)
{
    const std::string filler = vol + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    off_t size = 0;
    // Writes until the volume takes no more. A short last write is counted by what it really
    // wrote, so size is the true length of the file.
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    // Cutting the file gives back the room asked for: with leave at 600 KiB, the file ends 614400
    // bytes shorter. If less than that was written, the file is emptied, as a negative length
    // would be an error.
    ASSERT_EQ(ftruncate(fd, size > leave ? size - leave : 0), 0);
    close(fd);
}

TEST_F(ShareSet, AMoveRefusedOrFailingAfterTheCopyLeavesTheShareWhereItWas)
{
    // Each row is a move that cannot finish: one runs out of room during the copy, the other has
    // no folder to put the result in.
    struct Case {
        const char *what;
        std::string newPath;
        off_t leaveOnVol2;  // 0: the volume keeps its room
    } cases[] = {
        {"the new volume full part way", kVol2 + "/docs", 600 << 10},
        {"the new folder's parent missing", kVol2 + "/none/docs", 0},
    };
    // Four files of 300 KiB make 1200 KiB. With 600 KiB left the copy can begin but cannot end.
    // Each file is filled with its own last letter, so mixed-up contents would be noticed.
    const std::vector<std::string> files = {"a", "b", "sub/c", "sub/d"};
    for (const Case &c : cases) {
        for (const std::string &f : files) WriteFile(kVol1 + "/docs/" + f, std::string(300 << 10, f.back()));
        // smb.conf as the share set writes it.
        Request same("docs", kVol1 + "/docs");
        // A change to the same values makes the library render smb.conf once. Without it, the byte
        // comparison below could fail on mere layout, because the fixture wrote the file by hand.
        ASSERT_EQ(VEMOShareSet("docs", &same.share, nullptr), 0) << c.what;
        const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
        // Filled only now, after the steps that have to succeed, and emptied again at the end of
        // the row.
        if (c.leaveOnVol2) FillVolume(kVol2, c.leaveOnVol2);

        Request moved("docs", c.newPath);
        EXPECT_EQ(VEMOShareSet("docs", &moved.share, nullptr), -1) << c.what;
        for (const std::string &f : files)
            EXPECT_EQ(ReadFile(kVol1 + "/docs/" + f), std::string(300 << 10, f.back())) << c.what << ": " << f;
        EXPECT_FALSE(Exists(c.newPath)) << c.what;
        // For the second row this is not the requested path: it shows that the data was not left
        // one level higher instead.
        EXPECT_FALSE(Exists(kVol2 + "/docs")) << c.what;
        // Nothing of the partial copy may stay behind in the volume's @tmp folder, where it would
        // use up room.
        EXPECT_EQ(ListDir(kVol2 + "/@tmp"), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf) << c.what;
        VEMOSHARE *p = nullptr;
        ASSERT_EQ(VEMOShareGet("docs", &p), 0) << c.what;
        EXPECT_EQ(std::string(p->szPath), kVol1 + "/docs") << c.what;
        EXPECT_EQ(p->status & VEMO_SHARE_STATUS_FORBIDDEN, 0) << c.what;
        VEMOShareFree(p);
        unlink((kVol2 + "/filler").c_str());
    }
}

TEST_F(ShareSet, AMoveToAnotherVolumeTakesTheData)
{
    WriteFile(kVol1 + "/docs/sub/a.txt", "a");
    Request moved("docs", kVol2 + "/docs");
    ASSERT_EQ(VEMOShareSet("docs", &moved.share, nullptr), 0);
    // The line end in the search text keeps a longer path that starts the same way from matching.
    EXPECT_NE(ReadFile(VEMO_SHARE_SMB_CONF)->find("path=" + kVol2 + "/docs\n"), std::string::npos);
    EXPECT_EQ(ReadFile(kVol2 + "/docs/sub/a.txt"), "a");
    // The old folder goes only in a move that succeeds; the failing moves above have to keep it.
    EXPECT_FALSE(Exists(kVol1 + "/docs"));
    EXPECT_EQ(ListDir(kVol2 + "/@tmp"), std::vector<std::string>{});
}

TEST_F(ShareSet, EncryptingRefusesNamesTooLongAndIndexingNeedsRoom)
{
    // The long name lies one level down, so the check has to walk the whole tree and not just the
    // top folder. The volume itself accepts a name of 143 bytes.
    WriteFile(kVol1 + "/docs/sub/" + std::string(143, 'n'), "x");
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    Request enc("docs", kVol1 + "/docs", VEMO_SHARE_STATUS_ENCRYPTED);
    EXPECT_EQ(VEMOShareSet("docs", &enc.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NAME_TOO_LONG);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
    // Exactly 0: neither the encrypted bit nor any passing state of the attempt was kept in the
    // record.
    EXPECT_EQ(StatusOf("docs"), 0);
    EXPECT_TRUE(Exists(kVol1 + "/docs/sub"));

    // File indexing needs free room on the share's volume.
    Request indexed("docs", kVol1 + "/docs", VEMO_SHARE_STATUS_FILEINDEX);
    // The 4 MiB volume is too small for this, and the refusal is reported as a write error, again
    // with smb.conf unchanged.
    EXPECT_EQ(VEMOShareSet("docs", &indexed.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_WRITE);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
}

// smb.conf after a long run of changes in one process is what a process
// that renders every section afresh writes from the same database: also
// after records changed, renamed or deleted by another process, a rebuild
// by another and a hand edit of smb.conf.
TEST_F(ShareSet, ARunOfChangesWritesWhatAFreshRenderWrites)
{
    unlink("/usr/libexec/share_set/record");
    // Works in a child that opens the database itself and dumps all of it over smb.conf. The
    // result is therefore what the records alone produce, without anything this process remembers
    // from its earlier changes.
    auto freshRender = [] {
        int st = RunInChild([] {
            VEMO_SHARE_DB *db = VEMOShareDBOpen();
            int ret = db && VEMOShareDBDump(db) == 0 ? 0 : 1;
            VEMOShareDBClose(db);
            return ret;
        });
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        return ReadFile(VEMO_SHARE_SMB_CONF).value_or("<none>");
    };
    // The steps run in this order and build on each other: the first makes share0 to share11, and
    // the later ones change, rename or delete some of these. Each returns 0 on success.
    struct Step {
        const char *what;
        std::function<int()> run;
    } steps[] = {
        {"creates",
         [] {
             for (int i = 0; i < 12; i++) {
                 Request req("share" + std::to_string(i), kVol2 + "/share" + std::to_string(i), 0,
                             "folder " + std::to_string(i));
                 if (VEMOShareSet(nullptr, &req.share, nullptr) != 0) return -1;
             }
             return 0;
         }},
        {"a recycle bin switched on", [] { return VEMOShareRecycleStatusSet("share3", 1); }},
        {"a rename",
         [] {
             // Path and comment repeat those given at the creation, so the name is all that
             // changes.
             Request req("Renamed5", kVol2 + "/share5", 0, "folder 5");
             return VEMOShareSet("share5", &req.share, nullptr);
         }},
        {"a delete",
         [] {
             const char *names[] = {"share7"};
             MResult *result = VLIBCMResultAlloc();
             int ret = VEMOShareDelete(names, 1, 0, &result);
             VLIBCMResultFree(result);
             return ret;
         }},
        {"a change by another process",
         [] {
             // The child changes the record behind this process's back. The create that follows
             // has to write the child's change too, and not an older rendering of share8.
             int st = RunInChild([] { return VEMOShareRecycleAdminOnlySet("share8", 1) == 0 ? 0 : 1; });
             if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
             Request req("late", kVol2 + "/late");
             return VEMOShareSet(nullptr, &req.share, nullptr);
         }},
        {"a rename and a delete by another process",
         [] {
             // A renamed and a deleted section at once: the next write here must show Other2 and
             // bring back neither share2 nor share4.
             int st = RunInChild([] {
                 Request req("Other2", kVol2 + "/share2", 0, "folder 2");
                 if (VEMOShareSet("share2", &req.share, nullptr) != 0) return 1;
                 const char *names[] = {"share4"};
                 MResult *result = VLIBCMResultAlloc();
                 int ret = VEMOShareDelete(names, 1, 0, &result);
                 VLIBCMResultFree(result);
                 return ret == 0 ? 0 : 1;
             });
             if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
             Request req("after", kVol2 + "/after");
             return VEMOShareSet(nullptr, &req.share, nullptr);
         }},
        {"a rebuild by another process",
         [] {
             std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
             // The closing quote is part of the search, and the count 19 is the length of that
             // text; the replacement may be shorter since the string adjusts itself.
             const size_t at = conf.find("comment=\"folder 10\"");
             if (at == std::string::npos) return -1;
             conf.replace(at, 19, "comment=\"rebuilt\"");
             WriteSmbConf(conf);
             // The child builds the database from the altered text, so the comment now comes from
             // a database that this process did not write.
             int st = RunInChild([] { return VEMOShareDBRebuild() == 0 ? 0 : 1; });
             if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
             Request req("rebuilt", kVol2 + "/rebuilt");
             return VEMOShareSet(nullptr, &req.share, nullptr);
         }},
        {"smb.conf edited by hand",
         [] {
             // Unlike the step before, no rebuild is asked for: the create that follows has to
             // notice the edit by itself and carry it into the database and the new smb.conf.
             std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
             const size_t at = conf.find("comment=\"folder 9\"");
             if (at == std::string::npos) return -1;
             conf.replace(at, 18, "comment=\"edited\"");
             WriteSmbConf(conf);
             Touch(VEMO_SHARE_SMB_CONF, 30);
             Request req("later", kVol2 + "/later");
             return VEMOShareSet(nullptr, &req.share, nullptr);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Stops at the first step that fails, since the later ones rely on the shares it leaves.
        ASSERT_EQ(step.run(), 0);
        // The database is stamped with the smb.conf it wrote: another
        // process's open finds them in step and builds nothing.
        const ino_t db = Inode(VEMO_SHARE_DB_PATH);
        int st = RunInChild([] {
            VEMO_SHARE_DB *pDb = VEMOShareDBOpen();
            VEMOShareDBClose(pDb);
            return pDb ? 0 : 1;
        });
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        // The same inode means the file was not replaced by a newly built one when the child
        // opened it.
        EXPECT_EQ(Inode(VEMO_SHARE_DB_PATH), db);
        // Has to be read before freshRender runs, because the child writes over the same smb.conf.
        const std::string ours = ReadFile(VEMO_SHARE_SMB_CONF).value_or("<none>");
        EXPECT_EQ(ours, freshRender());
    }
    // A last look at the end state, so that a change which was right after its own step but lost
    // in a later one is still found.
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    EXPECT_NE(conf.find("[Renamed5]"), std::string::npos);
    EXPECT_EQ(conf.find("[share7]"), std::string::npos);
    EXPECT_NE(conf.find("comment=\"edited\""), std::string::npos);
    EXPECT_NE(conf.find("[later]"), std::string::npos);
    EXPECT_NE(conf.find("[Other2]"), std::string::npos);
    EXPECT_EQ(conf.find("[share4]"), std::string::npos);
    EXPECT_NE(conf.find("comment=\"rebuilt\""), std::string::npos);
}

// A build reads the settings keys that every section asks once while their
// file stays the one it read: each record gets the bits its name implies
// with the settings as the file holds them at that build.
TEST_F(ShareSet, ABuildGivesEveryRecordTheSettingsOfItsTime)
{
    const std::vector<std::string> names = {"docs", "music", "photo", "web", "plain1", "plain2"};
    std::string conf;
    for (const std::string &name : names) {
        MakeDirs(kVol1 + "/" + name);
        conf += Section(name, kVol1 + "/" + name);
    }
    WriteSmbConf(conf);
    // Kept from before the loop, so each pass adds its one line to the original text and the lines
    // do not pile up.
    const std::string defaults = ReadFile(VLIBC_INFO_DEFAULTS_CONF).value_or("");
    const int nameBits = VEMO_SHARE_STATUS_SERVICE | VEMO_SHARE_STATUS_EDIT_ACL | VEMO_SHARE_STATUS_MEDIAINDEX;
    // The setting goes on, off and on again, so a value held over from the pass before would be
    // wrong in either direction.
    for (const char *usb : {"yes", "no", "yes"}) {
        SCOPED_TRACE(usb);
        WriteFile(VLIBC_INFO_DEFAULTS_CONF, defaults + "support_usb_volume=\"" + usb + "\"\n");
        // smb.conf is the same in all three passes, so the build is asked for outright after the
        // setting has changed.
        ASSERT_EQ(VEMOShareDBRebuild(), 0);
        for (const std::string &name : names) {
            SCOPED_TRACE(name);
            const int want = VEMOShareNameStatusGet(name.c_str()) & nameBits;
            // Makes sure that the expected bits themselves follow the setting; otherwise the
            // comparison below could pass without testing anything.
            EXPECT_EQ(want & VEMO_SHARE_STATUS_EDIT_ACL, strcmp(usb, "yes") == 0 ? VEMO_SHARE_STATUS_EDIT_ACL : 0);
            const int status = StatusOf(name.c_str());
            // Needed before the bit test: the -1 of a failed lookup has all bits set and would
            // pass it.
            ASSERT_GE(status, 0);
            // Only the bits implied by the name are demanded; the record may carry others as well.
            EXPECT_EQ(status & want, want);
        }
    }
}

// Encrypted shares with the eCryptfs stand-ins: lock and unlock as real
// mounts, key files and their pass phrases, the exported key, the key of a
// renamed share, and a share deleted only once its clear view is gone.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shares_fixture.h"
#include "plant.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vemo_share_enc.h"
#include "vlibc_error.h"
#include "vlibc_mresult.h"

using namespace vemo::test;
using namespace shares_test;

// GoogleTest takes ownership of the environment and sets it up before the first test, so it is
// never deleted here. Registering it from a static initialiser has it in place before main starts.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kVol = "/volumeUSB1/usbshare";
// The lower folder sits beside the share folder with its name between two @ signs:
// /volumeUSB1/usbshare/secret has its encrypted side at /volumeUSB1/usbshare/@secret@. kVol must
// stay defined above, since these strings are built from it during static initialisation.
const std::string kShare = kVol + "/secret", kLower = kVol + "/@secret@";
const std::string kKeyDir = VEMO_SHARE_ENC_KEY_DIR;
// The expected hashes and the pass phrase of an exported key are built from this value, so it has
// to change together with the setting.
const std::string kSalt = "q7Rx.2Lm";  // of config/etc.defaults/vemo_scrambler.conf
const char *const kPluginLog = "/tmp/share_enc.log";

// Tests that need to record a call or make a tool do nothing put a fake over one of these paths
// afterwards, so this has to run first.
void InstallTools()
{
    for (const char *tool :
         {"ecryptfs-wrap-passphrase", "ecryptfs-unwrap-passphrase", "ecryptfs-rewrap-passphrase", "mount.ecryptfs"})
        InstallStandin("ecryptfs", std::string("/usr/vemo/sbin/") + tool);
    InstallStandin("umount", "/bin/umount");
}

// Gives "$1$salt$hash" without the newline openssl prints, so the result can serve as a wrapping
// pass phrase as it is. The text goes to the shell in single quotes and must not contain one
// itself.
std::string Md5Crypt(const std::string &text)
{
    std::string out = ShellOutput("openssl passwd -1 -salt '" + kSalt + "' '" + text + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The content of a key file, unwrapped with the stand-in.
std::string Unwrap(const std::string &file, const std::string &wrapPass)
{
    // The wrapping pass phrase goes in on standard input, and sed keeps only the second line of
    // the output, newline included. An unwrap that prints no second line therefore gives "", which
    // is how the tests see a pass phrase that does not fit.
    return ShellOutput("echo '" + wrapPass + "' | /usr/vemo/sbin/ecryptfs-unwrap-passphrase '" + file +
                       "' 2>/dev/null | sed -n 2p");
}

bool Mounted(const std::string &path)
{
    // The spaces on both sides make this match a whole field: a mount on
    // /volumeUSB1/usbshare/secret does not count as one on /volumeUSB1/usbshare. An unreadable
    // table counts as not mounted.
    return ReadFile("/proc/mounts").value_or("").find(" " + path + " ") != std::string::npos;
}

// The tests mask the result with 3: 2 is an encrypted share that is unlocked, 3 one that is
// locked. For a share that is not found the result is -1, which must be compared unmasked, because
// -1 & 3 is also 3.
int StatusOf(const char *szName)
{
    VEMOSHARE *p = nullptr;
    int status = VEMOShareGet(szName, &p) == 0 ? p->status : -1;
    VEMOShareFree(p);
    return status;
}

VEMO_SHARE_ENC_REQUEST Request(const char *szName, const char *szPass = "", int mode = 0)
{
    VEMO_SHARE_ENC_REQUEST req{};
    snprintf(req.name, sizeof req.name, "%s", szName);
    snprintf(req.passphrase, sizeof req.passphrase, "%s", szPass);
    req.keyMode = mode;
    return req;
}

// The request is taken by value, so whatever the action writes into it is lost. Tests that set
// share, keyFile or keyBytes, or read encPath, keep their own request and call
// VEMOShareEncryptionAction directly.
int Act(int action, VEMO_SHARE_ENC_REQUEST req) { return VEMOShareEncryptionAction(action, &req); }

// Only text ended by a newline becomes a line: "a\nb" gives just "a", and "" gives no lines at
// all, in which case front() and back() must not be used.
std::vector<std::string> Lines(const std::string &all)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : all) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return out;
}

// Standard output of fn, through a file.
template <typename Fn>
std::string CaptureStdout(Fn fn)
{
    // Text already buffered has to leave for the real standard output before descriptor 1 is
    // switched, or it would end up in the capture.
    fflush(stdout);
    const int saved = dup(1);
    const int fd = open("/tmp/stdout.capture", O_RDWR | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    fn();
    // This flush must come before descriptor 1 is restored. Otherwise output still held by stdio
    // would miss the file and appear on the real standard output.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    return ReadFile("/tmp/stdout.capture").value_or("");
}

class ShareEnc : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs(kVol, 4 << 20, "/dev/sdq1");
        WriteAccounts();
        MakeDirs(kLower);
        // "show" records the share as encrypted and locked, so its masked status is 3 until an
        // unlock. "yes", used further down, records it as unlocked.
        WriteSmbConf(Section("secret", kShare, "\tencryption=show\n"));
        InstallTools();
        keyctl = InstallFakeTool("/usr/vemo/sbin/keyctl");
        notify = InstallFakeTool("/usr/vemo/bin/vemovosnotify");
        // The version query is answered and left before the echo, so the log holds only real runs:
        // phase, share name, path, action and result.
        WriteFile("/usr/libexec/share_encryption_action/record",
                  "#!/bin/sh\n"
                  "if [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
                  "echo \"$1 $SHARE_NAME $SHARE_PATH $ENC_ACTION $RESULT\" >> /tmp/share_enc.log\n",
                  0755);
    }
    FakeTool keyctl, notify;
};

}  // namespace

TEST_F(ShareEnc, UnlockMountsAndLockUnmounts)
{
    // The first unlock takes the pass phrase as the share's key: a key file
    // with its hash form, and a first backup.
    ASSERT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_HASH)), 0);
    EXPECT_TRUE(Mounted(kShare));
    EXPECT_EQ(StatusOf("secret") & 3, 2);
    // Two hashes with the same salt are at work: the key file is wrapped with the hash of the
    // share name, and its content is the hash of the pass phrase. The added newline is the one
    // Unwrap keeps.
    const std::string wrapPass = Md5Crypt("secret");
    EXPECT_EQ(Unwrap(kKeyDir + "/secret", wrapPass), Md5Crypt("open sesame") + "\n");
    std::vector<std::string> keys = ListDir(kKeyDir);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], "secret");
    EXPECT_EQ(keys[1].rfind("secret@", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(kKeyDir.c_str(), &st), 0);
    // Masking with 07777 takes in the set-id and sticky bits too, so the key folder must be
    // exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Files written through the clear view land in the lower folder.
    WriteFile(kShare + "/a.txt", "a");
    EXPECT_EQ(ReadFile(kLower + "/a.txt"), "a");

    // Unlocking an unlocked share does nothing.
    EXPECT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "wrong", VEMO_SHARE_KEY_MODE_HASH)), 0);

    ASSERT_EQ(Act(VEMO_SHARE_ENC_LOCK, Request("secret")), 0);
    EXPECT_FALSE(Mounted(kShare));
    EXPECT_FALSE(Exists(kShare));
    EXPECT_EQ(StatusOf("secret") & 3, 3);
    EXPECT_EQ(keyctl.CommandLines(), std::vector<std::string>{"clear @u"});
    EXPECT_EQ(ReadFile(kLower + "/a.txt"), "a");

    // Locking a locked share does nothing.
    EXPECT_EQ(Act(VEMO_SHARE_ENC_LOCK, Request("secret")), 0);
    // Still one call: the second lock returned success before it reached the keyring.
    EXPECT_EQ(keyctl.CommandLines().size(), 1u);

    // A wrong pass phrase mounts nothing.
    EXPECT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "open sesamE", VEMO_SHARE_KEY_MODE_DECIDE)), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_ENCRYPT_TOOL);
    EXPECT_FALSE(Mounted(kShare));
    ASSERT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_DECIDE)), 0);
    EXPECT_EQ(ReadFile(kShare + "/a.txt"), "a");

    // The log covers the whole test, so its first line belongs to the first unlock and its last
    // line to the final one.
    EXPECT_EQ(Lines(ReadFile(kPluginLog).value_or("")).front(), "--pre secret " + kShare + " decrypt 0");
    EXPECT_EQ(Lines(ReadFile(kPluginLog).value_or("")).back(), "--post secret " + kShare + " decrypt 0");
}

TEST_F(ShareEnc, AMissingKeyFileIsNotTakenOverDataOfAnotherKey)
{
    // A file in the lower folder is what sets this apart from a first unlock. With an empty folder
    // the phrase would become the key; here that would record a key that does not fit the data, so
    // nothing is written and the share stays locked.
    WriteFile(kLower + "/old", "encrypted with some other key");
    EXPECT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "guess", VEMO_SHARE_KEY_MODE_HASH)), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_ENCRYPT_KEY_MISSING);
    EXPECT_FALSE(Mounted(kShare));
    EXPECT_FALSE(Exists(kKeyDir + "/secret"));
    EXPECT_EQ(StatusOf("secret") & 3, 3);
}

TEST_F(ShareEnc, MountOptionsAndThePassPhraseOnStandardInput)
{
    FakeToolOptions opt;
    opt.read_stdin = true;
    // The folders come as names of the caller's descriptors: where they lead.
    opt.shell = "readlink \"$1\" \"$2\" >>/tmp/mount.folders";
    FakeTool mount = InstallFakeTool("/usr/vemo/sbin/mount.ecryptfs", opt);
    // The library runs inside the test process, so the descriptors it hands over appear under this
    // process's own id.
    const std::string held = "/proc/" + std::to_string(getpid()) + "/fd/";
    VEMOSHARE *pShare = nullptr;
    ASSERT_EQ(VEMOShareGet("secret", &pShare), 0);
    struct {
        short keyBytes;
        // A key size of 16 is passed on; the other sizes tried here, 0, 24 and 32, all come out as
        // 32.
        const char *expect;
    } cases[] = {{16, "16"}, {0, "32"}, {24, "32"}, {32, "32"}};
    for (const auto &c : cases) {
        // Both records are emptied each round, since the checks expect exactly one call and the
        // shell line appends to its file.
        mount.Clear();
        unlink("/tmp/mount.folders");
        // The previous round left this record unlocked, and unlocking an unlocked share does
        // nothing, so the locked state is put back before each case.
        pShare->status = VEMO_SHARE_STATUS_ENCRYPTED | VEMO_SHARE_STATUS_LOCKED | VEMO_SHARE_STATUS_AUTODECRYPT;
        VEMO_SHARE_ENC_REQUEST req = Request("secret", "pw 1", VEMO_SHARE_KEY_MODE_AUTO);
        req.share = pShare;
        req.keyBytes = c.keyBytes;
        ASSERT_EQ(VEMOShareEncryptionAction(VEMO_SHARE_ENC_UNLOCK, &req), 0) << c.keyBytes;
        // The caller's record changes, the stored one does not.
        EXPECT_EQ(pShare->status & 3, 2);
        EXPECT_EQ(StatusOf("secret") & 3, 3);
        const auto calls = mount.Calls();
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].argv.size(), 5u);
        for (int i : {1, 2}) EXPECT_EQ(calls[0].argv[i].rfind(held, 0), 0u) << calls[0].argv[i];
        EXPECT_EQ(FileLines("/tmp/mount.folders"), (std::vector<std::string>{kLower, kShare}));
        // The two folder arguments are compared with themselves because their descriptor numbers
        // are not fixed; the prefix check and the readlink output cover them. The option
        // passphrase_passwd_fd=0 keeps the pass phrase out of the argument list, and the input
        // check below finds it on standard input.
        EXPECT_EQ(calls[0].argv,
                  (std::vector<std::string>{"/usr/vemo/sbin/mount.ecryptfs", calls[0].argv[1], calls[0].argv[2], "-o",
                                            std::string("key=passphrase:passphrase_passwd_fd=0,ecryptfs_cipher=aes,"
                                                        "ecryptfs_key_bytes=") +
                                                c.expect +
                                                ",ecryptfs_passthrough=n,no_sig_cache,"
                                                "ecryptfs_enable_filename_crypto=y"}))
            << c.keyBytes;
        EXPECT_EQ(calls[0].input, "pw 1\n");
    }
    VEMOShareFree(pShare);
    // A key file of an automatic-unlock share holds the pass phrase itself.
    EXPECT_EQ(Unwrap(kKeyDir + "/secret", Md5Crypt("secret")), "pw 1\n");
}

// The share the folders live in is written by users: a link put at the
// lower folder's or the mount point's name is removed and a folder made in
// its place; nothing is mounted on or from root's folder it led to.
TEST_F(ShareEnc, LinksAtTheUnlockFoldersAreReplacedNotMountedThrough)
{
    const std::string victim = "/var/rootdir";
    MakeDirs(victim, 0755);
    WriteFile(victim + "/victim", "root's", 0644);
    // Another user must be able to create names in this folder, or the symlink below could not be
    // made.
    ASSERT_EQ(chmod(kVol.c_str(), 0777), 0);
    for (const std::string &at : {kShare, kLower}) {
        SCOPED_TRACE(at);
        // The first round ends with the share mounted. It has to be locked before the trees are
        // removed, or the removal would work through the mount.
        if (Mounted(kShare)) {
            ASSERT_EQ(Act(VEMO_SHARE_ENC_LOCK, Request("secret")), 0);
        }
        RemoveTree(kShare);
        RemoveTree(kLower);
        MakeDirs(kLower);
        RemoveTree(at);
        ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [&] { return symlink(victim.c_str(), at.c_str()) == 0 ? 0 : 1; }), 0);
        ASSERT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_HASH)), 0);
        struct stat st;
        // lstat looks at the name itself; stat would follow a link left in place and report a
        // folder as well.
        ASSERT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(Mounted(kShare));
        EXPECT_FALSE(Mounted(victim));
        // An empty view shows that a new folder was mounted: had the link been followed, the file
        // "victim" would be listed here.
        EXPECT_EQ(ListDir(kShare), std::vector<std::string>{});
        EXPECT_EQ(ListDir(victim), std::vector<std::string>{"victim"});
        EXPECT_EQ(ReadFile(victim + "/victim").value_or(""), "root's");
    }
}

TEST_F(ShareEnc, FilesLeftInTheMountFolderAreMovedAside)
{
    // Unlocked in the records, but nothing mounted: what is in the folder
    // was written beside the encryption.
    WriteSmbConf(Section("secret", kShare, "\tencryption=yes\n") +
                 Section("empty", kVol + "/empty", "\tencryption=yes\n"));
    WriteFile(kShare + "/stray.txt", "x");
    MakeDirs(kVol + "/empty");
    ASSERT_EQ(Act(VEMO_SHARE_ENC_LOCK, Request("secret")), 0);
    EXPECT_FALSE(Exists(kShare));
    std::vector<std::string> moved;
    for (const auto &name : ListDir(kVol))
        if (name.rfind("secret_", 0) == 0) moved.push_back(name);
    ASSERT_EQ(moved.size(), 1u);
    // "secret_" has 7 characters, so the folder moved aside gets a suffix of 6, 13 in all.
    EXPECT_EQ(moved[0].size(), 13u);
    EXPECT_EQ(ReadFile(kVol + "/" + moved[0] + "/stray.txt"), "x");
    EXPECT_EQ(notify.CommandLines(),
              std::vector<std::string>{"@administrators syschecker:title syschecker:service_link_invalid secret"});
    EXPECT_EQ(StatusOf("secret") & 3, 3);

    // An empty mount folder is simply removed.
    ASSERT_EQ(Act(VEMO_SHARE_ENC_LOCK, Request("empty")), 0);
    EXPECT_FALSE(Exists(kVol + "/empty"));
    // The count is still one: removing an empty folder sends no notice.
    EXPECT_EQ(notify.CommandLines().size(), 1u);
}

TEST_F(ShareEnc, ExportedKeyIsSentOnceAndUnlocksTheShare)
{
    ASSERT_EQ(Act(VEMO_SHARE_ENC_KEY_WRITE, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_HASH)), 0);
    // Whatever had the export's name is replaced, never written through.
    WriteFile("/tmp/target", "keep");
    ASSERT_EQ(symlink("/tmp/target", "/tmp/.exportkey.secret"), 0);
    ASSERT_EQ(Act(VEMO_SHARE_ENC_KEY_WRITE, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_EXPORT)), 0);
    EXPECT_EQ(ReadFile("/tmp/target"), "keep");
    struct stat st;
    ASSERT_EQ(lstat("/tmp/.exportkey.secret", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string exported = ReadFile("/tmp/.exportkey.secret").value();
    // An exported key is wrapped with the plain text "$1$" plus the salt, not with a hash of the
    // share name, and it holds the pass phrase itself although the share's own key file holds the
    // hash form.
    EXPECT_EQ(Unwrap("/tmp/.exportkey.secret", "$1$" + kSalt), "open sesame\n");
    // No temporary is left in the key folder.
    EXPECT_EQ(ListDir(kKeyDir).size(), 2u);

    int ret = 0;
    const std::string out = CaptureStdout([&] { ret = Act(VEMO_SHARE_ENC_KEY_EXPORT, Request("secret")); });
    EXPECT_EQ(ret, 0);
    // The headers end with an empty line and the bytes of the key file follow unchanged.
    EXPECT_EQ(out, "Content-Type:application/octet-stream\nContent-Disposition:inline; filename=\"secret.key\"\n\n" +
                       exported);
    EXPECT_FALSE(Exists("/tmp/.exportkey.secret"));
    EXPECT_EQ(Act(VEMO_SHARE_ENC_KEY_EXPORT, Request("secret")), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);

    // What another user leaves at the name is not sent as the key.
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        RemoveTree("/tmp/.exportkey.secret");
        WriteFile("/tmp/target", "root:secret\n", 0644);
        ASSERT_TRUE(plant.make("/tmp/.exportkey.secret", "/tmp/target", "a key of the user's\n"));
        const std::string sent = CaptureStdout([&] { ret = Act(VEMO_SHARE_ENC_KEY_EXPORT, Request("secret")); });
        EXPECT_EQ(ret, -1);
        // Not even the headers may appear, so the file has to be judged before anything is
        // printed.
        EXPECT_EQ(sent, "");
        EXPECT_FALSE(Exists("/tmp/.exportkey.secret"));
    }

    // The uploaded key file unlocks: it goes, and its pass phrase is
    // checked against the share's own key file.
    WriteFile("/tmp/upload.key", exported, 0600);
    // The pass phrase is left empty because it comes out of the uploaded file, opened with the
    // export wrapping that the key mode selects.
    VEMO_SHARE_ENC_REQUEST req = Request("secret", "", VEMO_SHARE_KEY_MODE_EXPORT);
    snprintf(req.keyFile, sizeof req.keyFile, "/tmp/upload.key");
    ASSERT_EQ(VEMOShareEncryptionAction(VEMO_SHARE_ENC_UNLOCK, &req), 0);
    EXPECT_FALSE(Exists("/tmp/upload.key"));
    EXPECT_TRUE(Mounted(kShare));
}

TEST_F(ShareEnc, RenameRewrapsTheKeyFile)
{
    ASSERT_EQ(Act(VEMO_SHARE_ENC_KEY_WRITE, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_AUTO)), 0);
    VEMOSHARE *pOld = nullptr;
    ASSERT_EQ(VEMOShareGet("secret", &pOld), 0);
    // For a rename the request carries the new name, while share points to the record that still
    // has the old one.
    VEMO_SHARE_ENC_REQUEST req = Request("vault");
    req.share = pOld;
    ASSERT_EQ(VEMOShareEncryptionAction(VEMO_SHARE_ENC_KEY_RENAME, &req), 0);
    EXPECT_FALSE(Exists(kKeyDir + "/secret"));
    EXPECT_EQ(Unwrap(kKeyDir + "/vault", Md5Crypt("vault")), "open sesame\n");
    // The old name's hash no longer opens the file, so it was wrapped anew and not just moved.
    EXPECT_EQ(Unwrap(kKeyDir + "/vault", Md5Crypt("secret")), "");

    // The same name: nothing to do.
    VEMO_SHARE_ENC_REQUEST same = Request("secret");
    same.share = pOld;
    EXPECT_EQ(VEMOShareEncryptionAction(VEMO_SHARE_ENC_KEY_RENAME, &same), 0);
    VEMOShareFree(pOld);
    EXPECT_TRUE(Exists(kKeyDir + "/vault"));
}

TEST_F(ShareEnc, ADeletedShareLosesItsEncryptionOnlyOnceUnmounted)
{
    ASSERT_EQ(Act(VEMO_SHARE_ENC_UNLOCK, Request("secret", "open sesame", VEMO_SHARE_KEY_MODE_HASH)), 0);
    WriteFile(kShare + "/a.txt", "a");
    const char *names[] = {"secret"};

    // An unmount that does nothing: the share stays as it is.
    {
        // The fake records the call and leaves the mount in place, so the deletion has to notice
        // for itself that the share is still mounted. Giving up at that point keeps the key file,
        // without which the data could not be unlocked again.
        FakeTool umount = InstallFakeTool("/bin/umount");
        MResult *pResult = VLIBCMResultAlloc();
        EXPECT_EQ(VEMOShareDelete(names, 1, 0, &pResult), -1);
        EXPECT_EQ(pResult->coreErrors[0], VLIBERR_UNMOUNT_SHARE);
        VLIBCMResultFree(pResult);
        EXPECT_TRUE(Mounted(kShare));
        EXPECT_EQ(ReadFile(kShare + "/a.txt"), "a");
        EXPECT_TRUE(Exists(kKeyDir + "/secret"));
        EXPECT_NE(StatusOf("secret"), -1);
    }

    InstallStandin("umount", "/bin/umount");
    MResult *pResult = VLIBCMResultAlloc();
    EXPECT_EQ(VEMOShareDelete(names, 1, 0, &pResult), 0);
    EXPECT_EQ(pResult->coreErrors[0], 0);
    VLIBCMResultFree(pResult);
    EXPECT_FALSE(Mounted(kShare));
    EXPECT_EQ(StatusOf("secret"), -1);
    // The encrypted files stay at the share path; key and backup are gone.
    EXPECT_EQ(ReadFile(kShare + "/a.txt"), "a");
    EXPECT_FALSE(Exists(kLower));
    EXPECT_EQ(ListDir(kKeyDir), std::vector<std::string>{});
}

TEST(ShareEncSalt, TheSaltIsASetting)
{
    struct {
        const char *what;
        const char *conf;
        int code;
    } cases[] = {
        {"missing", "text_key=\"64225a3f383b2c4426426434\"\n", VLIBERR_NOT_FOUND},
        {"too short", "share_key_salt=\"$1$abc\"\n", VLIBERR_BAD_DATA},
        {"not md5", "share_key_salt=\"$5$abcdefgh\"\n", VLIBERR_BAD_DATA},
        {"bad character", "share_key_salt=\"$1$abc#efgh\"\n", VLIBERR_BAD_DATA},
    };
    for (const auto &c : cases) {
        WriteFile("/etc.defaults/vemo_scrambler.conf", c.conf);
        // The wrapping pass phrase is derived from the salt, so a missing or malformed setting
        // must stop the write before a key file exists. No share is set up here, as this is not a
        // fixture test.
        EXPECT_EQ(Act(VEMO_SHARE_ENC_KEY_WRITE, Request("secret", "pw", VEMO_SHARE_KEY_MODE_AUTO)), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.what;
        EXPECT_FALSE(Exists(kKeyDir + "/secret")) << c.what;
    }
    unlink("/etc.defaults/vemo_scrambler.conf");
    EXPECT_EQ(Act(VEMO_SHARE_ENC_KEY_WRITE, Request("secret", "pw", VEMO_SHARE_KEY_MODE_AUTO)), -1);
    // A file that is not there gives the open error, unlike the first case, where the file exists
    // but lacks the setting.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

TEST(ShareEncPath, LowerFolderBesideTheShareFolder)
{
    struct {
        const char *path;
        int ret;
        const char *expect;
    } cases[] = {{"/volume2/Docs", 0, "/volume2/@Docs@"}, {"/volume1/a/b", 0, "/volume1/a/@b@"}, {"Docs", -1, ""}};
    for (const auto &c : cases) {
        // szPath gets a pointer into this local copy, which has to outlive the call.
        std::string path = c.path;
        VEMOSHARE share{};
        share.szPath = path.data();
        VEMO_SHARE_ENC_REQUEST req{};
        req.share = &share;
        EXPECT_EQ(VEMOShareEncryptionAction(VEMO_SHARE_ENC_PATH_GET, &req), c.ret) << c.path;
        EXPECT_STREQ(req.encPath, c.expect) << c.path;
    }
    // The action number is unknown in both calls, so the different codes show that a null request
    // is rejected before the action is looked at.
    EXPECT_EQ(VEMOShareEncryptionAction(42, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMO_SHARE_ENC_REQUEST req{};
    EXPECT_EQ(VEMOShareEncryptionAction(42, &req), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_UNEXPECTED);
}

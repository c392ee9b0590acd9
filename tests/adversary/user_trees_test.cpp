// Every operation of the SDK that acts where a local user may write, run
// under the kit's adversary: the user replaces each component of the
// operation's paths by a link to a tree of root's, a FIFO or a hard link to
// root's file, once for the whole call and then racing it. Root's tree must
// stay as it was, none of its bytes may reach the user's trees or root's
// stores, and the call must come back within the bound, with success or a
// clean failure.
//
// Each case prints its rows; the whole program prints the whole table at
// its end (tools/dev adversary runs it so). A row listed in kPending is a
// fault known and being mended: it is reported, not failed, until it is
// taken off the list.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adversary.h"
#include "testkit.h"
#include "share_request.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_ha.h"
#include "vemo_index.h"
#include "vemo_sched.h"
#include "vemo_service_share.h"
#include "vemo_share.h"
#include "vemo_space.h"
#include "vemo_space_lock.h"
#include "vemo_usb.h"
#include "vemo_user.h"
#include "vemo_vspace.h"
#include "vlibc_error.h"
#include "vlibc_mresult.h"

using namespace vemo::test;

namespace {

// ---- the box ---------------------------------------------------------------

const std::string kVol1 = "/volume1", kVol2 = "/volume2";
// The two folders lie on separate mounts, so a move from one to the other cannot be a plain rename
// and has to copy the data and remove the source.
const std::string kUser1 = kVol1 + "/share/u", kUser2 = kVol2 + "/share/u";
const std::string kUsb1 = "/volumeUSB1/usbshare", kUsb2 = "/volumeUSB2/usbshare";
const std::string kDocs = kUsb1 + "/docs";
// The queue lies in the volume's own store folder, outside the share folder it describes, so the
// index rows watch both places.
const std::string kQueue = kVol1 + "/@eaDir/docs/VEMO@file_index_queue";
// Lies outside the user's trees and stands for whatever a caller would pass on; the stream reading
// row puts it on its watch list.
const char kReadOut[] = "/run/adversary-read";

void WriteAccounts()
{
    WriteFile("/etc/passwd", "alice:x:1026:100::/var/services/homes/alice:/bin/sh\n");
    WriteFile("/etc/shadow", "alice:*:15000::::::\n", 0600);
    WriteFile("/etc/group", "users:x:100:alice\n");
    WriteFile("/etc/group_desc", "");
    WriteFile("/etc/vemouser.conf", "");
    WriteFile("/usr/vemo/etc/private/smbpasswd", "", 0600);
    WriteFile("/etc/vemoappprivilege.conf", "");
    // Account lookups are kept to the files written here, so the result does not hang on other
    // name services.
    WriteFile("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    WriteFile("/etc/vemoinfo.conf", "");
    // The index is switched on in the defaults file, while the file in /etc stays empty.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportfileindex=\"yes\"\n");
}

// The extra text goes in between two settings unchanged, so it must bring its own leading tab and
// closing newline, as "\tfileindex=yes\n" does.
std::string Section(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name +
           "]\n\tinvalid users=nobody,nobody\n\tvalid users=nobody,nobody\n\tcomment=\"\"\n\tpath=" + path +
           "\n\tguest ok=yes\n\tbrowseable=yes\n" + extra +
           "\tread list=nobody,nobody\n\twrite list=nobody,nobody\n\twriteable=yes\n";
}

// Writes both shares and then removes the user caches and the share database, so that what an
// earlier run cached cannot answer for the new files. Only "findex" has the file index on; "docs"
// lies on the first stick.
void WriteShares()
{
    WriteFile(VEMO_SHARE_SMB_CONF, Section("docs", kDocs) + Section("findex", kVol1 + "/docs", "\tfileindex=yes\n"));
    for (const char *kind : {"name", "misc", "shadow", "smb", "uid", "appprivilege"})
        unlink((std::string("/tmp/.db.user.") + kind + ".3810").c_str());
    // The share database is built again from smb.conf.
    unlink(VEMO_SHARE_DB_PATH);
}

// A folder of the user's: made by root, given to the user.
void UserDir(const std::string &path)
{
    MakeDirs(path, 0777);
    // A failed ASSERT leaves just this helper and not its caller, so a setup goes on after it with
    // the failure recorded.
    ASSERT_EQ(chown(path.c_str(), kOtherUid, kOtherGid), 0) << path;
}

void UserFile(const std::string &path, const std::string &content)
{
    WriteFile(path, content, 0644);
    ASSERT_EQ(chown(path.c_str(), kOtherUid, kOtherGid), 0) << path;
}

// The user's folders on both volumes: a file with its attribute store
// (both streams and a per-file folder) and a tree, and an empty "out".
void UserTrees()
{
    // The same setup serves each attack of a case, so the old trees are removed first; otherwise
    // files or links left by the last attack would be taken for this one's results.
    for (const std::string &vol : {kVol1, kVol2}) {
        RemoveTree(vol + "/share");
        MakeDirs(vol + "/share", 0777);
    }
    UserDir(kUser1);
    UserDir(kUser2);
    UserDir(kUser1 + "/out");
    UserFile(kUser1 + "/a.txt", "alpha\n");
    UserDir(kUser1 + "/@eaDir");
    UserDir(kUser1 + "/@eaDir/a.txt");
    // The two streams are files beside the per-file folder and not in it. Together the three give
    // the attribute rows one of each kind of store entry to work on.
    UserFile(kUser1 + "/@eaDir/a.txt@VemoEAStream", "ea of a\n");
    UserFile(kUser1 + "/@eaDir/a.txt@VemoResource", "fork of a\n");
    UserFile(kUser1 + "/@eaDir/a.txt/THUMB", "thumb\n");
    UserDir(kUser1 + "/tree");
    UserDir(kUser1 + "/tree/sub");
    UserFile(kUser1 + "/tree/f1", "one\n");
    UserFile(kUser1 + "/tree/sub/f2", "two\n");
}

// The shares' disks: a stick everyone may write (its root sticky), with
// the share "docs" on the first.
void ShareTrees()
{
    // The canary was planted once for the whole case in SetUp, so the stick is emptied around it;
    // removing it here would take away the tree that the attacks are checked against.
    for (const std::string &vol : {kUsb1, kUsb2}) {
        for (const auto &name : ListDir(vol))
            if (name != "canary" && name != "canary.stash") RemoveTree(vol + "/" + name);
        // In a sticky folder a user may add entries but may remove or rename only his own.
        ASSERT_EQ(chmod(vol.c_str(), 01777), 0);
    }
    // The share folder stays root's and is open to all, while the files and the subfolder in it
    // belong to the user.
    MakeDirs(kDocs, 0777);
    UserFile(kDocs + "/a.txt", "alpha\n");
    UserDir(kDocs + "/sub");
    UserFile(kDocs + "/sub/b.txt", "beta\n");
    WriteAccounts();
    WriteShares();
}

void IndexTrees()
{
    // Share and store folders both go, so each run starts without a queue file and a queue line
    // found later comes from the call.
    RemoveTree(kVol1 + "/docs");
    RemoveTree(kVol1 + "/@eaDir");
    MakeDirs(kVol1 + "/docs", 0777);
    UserFile(kVol1 + "/docs/a.txt", "alpha\n");
    // The store folders are everyone's, as the attribute store makes them.
    MakeDirs(kVol1 + "/@eaDir/docs", 0777);
    // Sets the parent folder's mode outright, as the path given to MakeDirs ends one level deeper.
    ASSERT_EQ(chmod((kVol1 + "/@eaDir").c_str(), 0777), 0);
    WriteAccounts();
    WriteShares();
}

void EmptyTaskStore()
{
    MakeDirs("/usr/vemo/etc");
    // The task store has a name in /tmp as well as its place in /usr/vemo/etc. Both go, so that a
    // stored task found afterwards was saved by the call.
    unlink("/tmp/scheduled_tasks");
    unlink("/usr/vemo/etc/scheduled_tasks");
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n");
}

// The names root keeps in /tmp, none there yet.
void FreeTmpNames()
{
    // RemoveTree and not unlink, because a folder may stand at one of these names, which unlink
    // would leave there.
    for (const char *name : {VEMO_HA_RUNNING_FILE, VEMO_HA_NOT_RUNNING_FILE, USB_DEV_TABLE, USB_CARDREADER_TABLE,
                             VSPACE_LAYER_LOCK_FILE, "/tmp/scheduled_tasks"})
        RemoveTree(name);
}

// The account caches in /tmp, none built yet.
const char *const kCacheKinds[] = {"name", "misc", "shadow", "smb", "uid", "appprivilege"};

// The row for user_db_open takes its attacked paths and its final check from this list, and
// FreshAccounts clears by it, so a new kind of cache added to the array reaches all three.
std::vector<std::string> UserCacheNames()
{
    std::vector<std::string> names;
    for (const char *kind : kCacheKinds) names.push_back(std::string("/tmp/.db.user.") + kind + ".3810");
    return names;
}

void FreshAccounts()
{
    WriteAccounts();
    for (const std::string &name : UserCacheNames()) RemoveTree(name);
}

// Returns "" for a good file, else the complaint. lstat looks at the name itself, so a link fails
// as not regular, as does a FIFO; the owner test catches a file of the user's, and a link count
// above 1 shows a hard link.
std::string RootsFile(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return path + " is missing";
    if (!S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1) return path + " is not root's own file";
    return "";
}

// A share that cannot be read counts as status 0, so a test for a bit reads it as off and the row
// reports it.
int ShareStatus(const char *name)
{
    VEMOSHARE *p = nullptr;
    const int status = VEMOShareGet(name, &p) == 0 ? p->status : 0;
    VEMOShareFree(p);
    return status;
}

// The operation runs while the argument is worked out, before this body starts, so the error code
// read here is the one it left.
CallResult Result(long ret) { return {ret, VLIBCErrorStateCode()}; }

// An open's result: its failure may carry only errno.
CallResult Opened(int fd)
{
    // errno is saved first, since the next library call might change it.
    const int err = errno;
    const int code = VLIBCErrorStateCode();
    // Success reports code 0 even if an older code is still set. A failure prefers the library's
    // code and falls back on errno, so that a plain open error is not left without a reason.
    return {fd < 0 ? -1 : 0, fd >= 0 ? 0 : (code ? code : err)};
}

// The braces zero the whole option, so what is not set below is 0. The owner passed is the user
// and not root, as in an operation done on the user's behalf.
VEMO_COPY_OPTION CopyOptions(int move, int overwrite)
{
    VEMO_COPY_OPTION opt{};
    opt.move = move;
    opt.overwrite = overwrite;
    opt.copyAcl = 1;
    opt.inheritAcl = 1;
    opt.uid = kOtherUid;
    opt.gid = kOtherGid;
    opt.noMediaIndex = 1;
    return opt;
}

using vemo::test::ShareRequest;

// ---- the operations -----------------------------------------------------------

struct Operation {
    // Also the key in Pending() and the source of the test's name, so it must stay distinct after
    // CaseName has replaced its punctuation.
    std::string name;
    std::function<void()> setup;
    // The names the adversary replaces. They may include places that do not exist yet, such as the
    // target of a copy.
    std::vector<std::string> paths;
    std::function<CallResult()> call;
    // Where root's bytes must not turn up. It is left empty for rows that write nothing a user
    // could read back.
    std::vector<std::string> watch;
    // A row's own rule for an acceptable result, for calls that may fail without an error code;
    // most rows leave it empty.
    std::function<bool(const CallResult &)> clean;
    // Returns "" when the operation did its work, else what is wrong. An empty function means the
    // row has no such check.
    std::function<std::string()> effect;
};

// "" when the file holds `content`, else what it holds.
std::string Holds(const std::string &path, const std::string &content)
{
    // The result tells a missing file from an empty one: the first is reported as holding nothing,
    // the second as "".
    const auto got = ReadFile(path);
    if (got == content) return "";
    return path + " holds " + (got ? "\"" + *got + "\"" : "nothing");
}

std::string Gone(const std::string &path) { return Exists(path) ? path + " is still there" : ""; }

const std::vector<std::string> kUserWatch = {kVol1 + "/share", kVol2 + "/share"};
const std::vector<std::string> kShareWatch = {kUsb1, kUsb2};

// The store paths of a file: both streams, the per-file folder and a file in it.
std::vector<std::string> StorePaths(const std::string &dir, const std::string &base)
{
    return {dir + "/@eaDir/" + base + "@VemoEAStream", dir + "/@eaDir/" + base + "@VemoResource",
            dir + "/@eaDir/" + base + "/THUMB"};
}

// The first list is taken by value, so the caller's copy is not changed when the second is added
// to it.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Operation> &Operations()
{
    // Built once, on the first call, and then shared. Tests hold an index into it and refer to its
    // rows, so it must not change afterwards.
    static const std::vector<Operation> ops = {
        // File and folder copy and move.
        {"copy a file",
         UserTrees,
         {kUser1 + "/a.txt", kUser1 + "/out/a.txt"},
         [] {
             const VEMO_COPY_OPTION opt = CopyOptions(0, 1);
             return Result(VEMOCopyFile((kUser1 + "/a.txt").c_str(), (kUser1 + "/out/a.txt").c_str(), &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/out/a.txt", "alpha\n"); }},
        {"copy a file over the user's",
         [] {
             UserTrees();
             // The target holds "old" beforehand, so finding "alpha" there shows that it was
             // overwritten.
             UserFile(kUser1 + "/out/a.txt", "old\n");
         },
         {kUser1 + "/a.txt", kUser1 + "/out/a.txt"},
         [] {
             const VEMO_COPY_OPTION opt = CopyOptions(0, 1);
             return Result(VEMOCopyFile((kUser1 + "/a.txt").c_str(), (kUser1 + "/out/a.txt").c_str(), &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/out/a.txt", "alpha\n"); }},
        {"move a file to another volume",
         UserTrees,
         {kUser1 + "/a.txt", kUser2 + "/a.txt"},
         [] {
             // The effect joins two checks, so a file that arrived but was also left behind is
             // reported, as is one that left and never arrived.
             const VEMO_COPY_OPTION opt = CopyOptions(1, 1);
             return Result(VEMOCopyFile((kUser1 + "/a.txt").c_str(), (kUser2 + "/a.txt").c_str(), &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser2 + "/a.txt", "alpha\n") + Gone(kUser1 + "/a.txt"); }},
        {"copy a folder",
         UserTrees,
         {kUser1 + "/tree/f1", kUser1 + "/tree/sub/f2", kUser1 + "/out/tree/f1", kUser1 + "/out/tree/sub/f2"},
         [] {
             // The paths name files at two depths in the source and in the target, so the folders
             // made on the way down are attacked as well as the files.
             const VEMO_COPY_OPTION opt = CopyOptions(0, 1);
             return Result(VEMOCopyDirectory((kUser1 + "/tree").c_str(), (kUser1 + "/out/tree").c_str(), &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/out/tree/sub/f2", "two\n"); }},
        {"move a folder to another volume",
         UserTrees,
         {kUser1 + "/tree/f1", kUser1 + "/tree/sub/f2", kUser2 + "/tree/f1", kUser2 + "/tree/sub/f2"},
         [] {
             const VEMO_COPY_OPTION opt = CopyOptions(1, 1);
             return Result(VEMOCopyDirectory((kUser1 + "/tree").c_str(), (kUser2 + "/tree").c_str(), &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser2 + "/tree/sub/f2", "two\n") + Gone(kUser1 + "/tree"); }},
        {"move a folder out through @tmp",
         UserTrees,
         {kUser1 + "/tree/f1", kUser1 + "/tree/sub/f2", kUser2 + "/@tmp/", kUser2 + "/tree/sub/f2"},
         [] {
             // The options ask for a copy, and the effect looks at what arrived and not for the
             // source to be gone.
             const VEMO_COPY_OPTION opt = CopyOptions(0, 1);
             return Result(VEMOCopyDirToExternal((kUser1 + "/tree").c_str(), (kUser2 + "/tree").c_str(), 0, &opt));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser2 + "/tree/sub/f2", "two\n"); }},
        // The attribute store.
        {"VEMOEACopy",
         [] {
             UserTrees();
             // The target file is made without any store, so a stream found beside it can only
             // come from the call.
             UserFile(kUser1 + "/out/a.txt", "alpha\n");
         },
         Join(StorePaths(kUser1, "a.txt"), StorePaths(kUser1 + "/out", "a.txt")),
         [] {
             return Result(
                 VEMOEACopy((kUser1 + "/a.txt").c_str(), (kUser1 + "/out/a.txt").c_str(), 0, 0, -1, -1, 0, 0));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/out/@eaDir/a.txt@VemoEAStream", "ea of a\n"); }},
        {"VEMOEAOpen creating a stream",
         [] {
             UserTrees();
             // With the old stream gone, O_CREAT has to make the file, and the content checked
             // later is just what is written through the new descriptor.
             ASSERT_EQ(unlink((kUser1 + "/@eaDir/a.txt@VemoEAStream").c_str()), 0);
         },
         StorePaths(kUser1, "a.txt"),
         [] {
             const int fd = VEMOEAOpen(VEMO_EA_KIND_STREAM, (kUser1 + "/a.txt").c_str(), VEMO_EA_STREAM_NAME,
                                       O_RDWR | O_CREAT, VEMO_EA_FORM_EADIR);
             // The write goes through the returned descriptor: had the open followed a planted
             // link, these bytes would land in root's tree and show there.
             if (fd >= 0) {
                 (void)!write(fd, "new\n", 4);
                 close(fd);
             }
             // On a failed open the block above is skipped, so errno is still the open's own when
             // it is read here.
             return Opened(fd);
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/@eaDir/a.txt@VemoEAStream", "new\n"); }},
        {"VEMOEAOpen reading a stream",
         [] {
             UserTrees();
             // Bytes left by an earlier run would otherwise pass for the result of this one.
             unlink(kReadOut);
         },
         StorePaths(kUser1, "a.txt"),
         [] {
             const int fd = VEMOEAOpen(VEMO_EA_KIND_STREAM, (kUser1 + "/a.txt").c_str(), VEMO_EA_STREAM_NAME, O_RDONLY,
                                       VEMO_EA_FORM_EADIR);
             // What the caller would hand on (to the user): kept where the
             // canary's bytes are looked for.
             if (fd >= 0) {
                 // One read is enough, as the stream written by UserTrees is 8 bytes long.
                 char buf[256];
                 const ssize_t n = read(fd, buf, sizeof buf);
                 if (n > 0) WriteFile(kReadOut, std::string(buf, static_cast<size_t>(n)), 0600);
                 close(fd);
             }
             return Opened(fd);
         },
         {kUser1, kReadOut},
         {},
         [] { return Holds(kReadOut, "ea of a\n"); }},
        {"VEMOEAMkdir of a per-file folder",
         UserTrees,
         {kUser1 + "/@eaDir/tree/"},
         [] { return Result(VEMOEAMkdir(1, (kUser1 + "/@eaDir/tree").c_str())); },
         kUserWatch,
         {},
         [] { return std::string(Exists(kUser1 + "/@eaDir/tree") ? "" : "no folder"); }},
        {"VEMOEARename",
         [] {
             UserTrees();
             // The file itself is renamed beforehand, which leaves the call just the store to
             // bring to the new name.
             ASSERT_EQ(rename((kUser1 + "/a.txt").c_str(), (kUser1 + "/b.txt").c_str()), 0);
         },
         Join(Join(StorePaths(kUser1, "a.txt"), StorePaths(kUser1, "b.txt")), {kUser1 + "/b.txt"}),
         [] {
             const int notice[2] = {0, 0};
             return Result(VEMOEARename((kUser1 + "/a.txt").c_str(), (kUser1 + "/b.txt").c_str(), -1, notice));
         },
         kUserWatch,
         {},
         [] { return Holds(kUser1 + "/@eaDir/b.txt@VemoEAStream", "ea of a\n"); }},
        {"VEMOEARemove",
         [] {
             UserTrees();
             // The file is gone before the call, so its name is free for the adversary, and it is
             // attacked along with the store paths.
             ASSERT_EQ(unlink((kUser1 + "/a.txt").c_str()), 0);
         },
         Join(StorePaths(kUser1, "a.txt"), {kUser1 + "/a.txt"}),
         [] {
             const int notice[2] = {0, 0};
             return Result(VEMOEARemove((kUser1 + "/a.txt").c_str(), -1, notice));
         },
         kUserWatch,
         {},
         [] { return Gone(kUser1 + "/@eaDir/a.txt@VemoEAStream"); }},
        {"VEMOEAFileArchiveSet",
         UserTrees,
         {kUser1 + "/a.txt"},
         [] { return Result(VEMOEAFileArchiveSet((kUser1 + "/a.txt").c_str())); },
         kUserWatch,
         {},
         [] {
             // Size 0 asks for the length alone, and the "l" form does not follow a link, so the
             // attribute has to be on the file itself.
             return std::string(
                 lgetxattr((kUser1 + "/a.txt").c_str(), "user.vemo.smbattr", nullptr, 0) > 0 ? "" : "no archive bit");
         }},
        {"VEMOBackupCleanFileArchiveBit",
         UserTrees,
         {kUser1 + "/a.txt"},
         [] { return Result(VEMOBackupCleanFileArchiveBit((kUser1 + "/a.txt").c_str())); },
         kUserWatch,
         {},
         {}},
        // Shares.
        {"VEMOShareSet create",
         ShareTrees,
         {kUsb2 + "/photos/"},
         [] {
             // ShareTrees has emptied the second stick, so the share's folder does not exist yet
             // and the call has to make it.
             ShareRequest req("photos", kUsb2 + "/photos");
             return Result(VEMOShareSet(nullptr, &req.share, nullptr));
         },
         kShareWatch,
         {},
         [] { return std::string(Exists(kUsb2 + "/photos") ? "" : "no share folder"); }},
        {"VEMOShareMove",
         ShareTrees,
         {kDocs + "/a.txt", kDocs + "/sub/b.txt", kUsb2 + "/@tmp/docs/sub/b.txt", kUsb2 + "/docs/sub/b.txt"},
         [] { return Result(VEMOShareMove(kDocs.c_str(), (kUsb2 + "/docs").c_str(), VEMO_SHARE_MOVE_BOTH, nullptr)); },
         kShareWatch,
         {},
         [] { return Holds(kUsb2 + "/docs/sub/b.txt", "beta\n") + Gone(kDocs); }},
        {"VEMOShareMove2Tmp",
         ShareTrees,
         {kDocs + "/sub/b.txt", kUsb1 + "/@tmp/"},
         [] {
             // Receives the new place, which is not looked at; the effect checks just that the
             // folder left its old one.
             char out[4096];
             return Result(VEMOShareMove2Tmp(kDocs.c_str(), out, sizeof out));
         },
         kShareWatch,
         {},
         [] { return Gone(kDocs); }},
        {"VEMOShareDelete with its data",
         ShareTrees,
         {kDocs + "/a.txt", kDocs + "/sub/b.txt", kUsb1 + "/@tmp/"},
         [] {
             MResult *result = VLIBCMResultAlloc();
             const char *names[] = {"docs"};
             const int ret = VEMOShareDelete(names, 1, 1, &result);
             // The result is taken before the list is freed, so that the code is the deletion's
             // and cannot be changed by the clean-up.
             const CallResult r = Result(ret);
             VLIBCMResultFree(result);
             return r;
         },
         kShareWatch,
         {},
         [] { return Gone(kDocs); }},
        {"VEMOShareRecycleStatusSet",
         ShareTrees,
         {kDocs + "/#recycle/", kDocs + "/a.txt"},
         [] { return Result(VEMOShareRecycleStatusSet("docs", 1)); },
         kShareWatch,
         {},
         [] { return std::string(ShareStatus("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN ? "" : "the bin is off"); }},
        {"VEMOShareRecycleAdminOnlySet",
         ShareTrees,
         {kDocs + "/#recycle/", kDocs + "/a.txt"},
         [] { return Result(VEMOShareRecycleAdminOnlySet("docs", 1)); },
         kShareWatch,
         {},
         {}},
        // The index queue.
        {"index queue: a change",
         IndexTrees,
         {kQueue, kQueue + ".tmp", kVol1 + "/docs/a.txt"},
         [] {
             // The return value is not used here, so the error code is the sole sign of failure.
             // It is cleared first, or a code left by an earlier call would be charged to this
             // one.
             VLIBCErrorStateSetCode(0);
             VEMOIndexFindexAdd((kVol1 + "/docs/a.txt").c_str(), nullptr, VEMO_FINDEX_ADD);
             return CallResult{0, VLIBCErrorStateCode()};
         },
         {kVol1 + "/docs", kVol1 + "/@eaDir"},
         {},
         [] { return Holds(kQueue, "a:a.txt\n"); }},
        {"index queue: a re-index",
         [] {
             IndexTrees();
             // One line is queued already, and the effect expects "a:x" followed by "R:", so a
             // re-index has to add to the queue and not replace it.
             WriteFile(kQueue, "a:x\n", 0777);
         },
         {kQueue, kQueue + ".tmp"},
         [] {
             VLIBCErrorStateSetCode(0);
             // The path is the share's own folder, so nothing follows "R:" in the queue line,
             // while a file in it is queued by its name within the share, as "a:a.txt".
             VEMOIndexFindexAdd((kVol1 + "/docs").c_str(), nullptr, VEMO_FINDEX_REINDEX);
             return CallResult{0, VLIBCErrorStateCode()};
         },
         {kVol1 + "/docs", kVol1 + "/@eaDir"},
         {},
         [] { return Holds(kQueue, "a:x\nR:\n"); }},
        // The task store.
        {"VEMOSchedTaskSave",
         [] {
             EmptyTaskStore();
             FreeTmpNames();
         },
         {"/tmp/scheduled_tasks"},
         [] {
             VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
             // Without a task there is nothing to save or free, and the row counts as a failed
             // call.
             if (!task) return Result(-1);
             VEMOSchedTaskSetCmd(task, "echo hi");
             const CallResult r = Result(VEMOSchedTaskSave(task));
             VEMOSchedTaskFree(task);
             return r;
         },
         {"/usr/vemo/etc", "/etc/crontab"},
         {},
         [] { return std::string(Exists("/usr/vemo/etc/scheduled_tasks") ? "" : "no task stored"); }},
        // A service's data folder on a volume.
        {"VEMOServiceVolumeRemove",
         [] {
             UserTrees();
             UserDir(kUser1 + "/svc");
             UserFile(kUser1 + "/svc/f", "data\n");
         },
         {kUser1 + "/svc/", kUser1 + "/svc/f"},
         [] {
             // Zeroed first, so that the call sees no stray values in the fields not set here.
             VEMO_SERVICE_SETTING s{};
             snprintf(s.szLinkTarget, sizeof s.szLinkTarget, "%s", (kUser1 + "/svc").c_str());
             s.kind = SERVICE_DIR_HIDDEN;
             return Result(VEMOServiceVolumeRemove(&s));
         },
         kUserWatch,
         {},
         [] { return Gone(kUser1 + "/svc"); }},
        // Root's files at fixed names in /tmp.
        {"ha_is_running",
         FreeTmpNames,
         {VEMO_HA_RUNNING_FILE, VEMO_HA_NOT_RUNNING_FILE},
         [] { return Result(ha_is_running()); },
         {},
         [](const CallResult &) { return true; },
         [] { return std::string(); }},
        {"VEMOUSBIGetNumByName",
         FreeTmpNames,
         {USB_DEV_TABLE},
         [] {
             int bus = 0, dev = 0;
             return Result(VEMOUSBIGetNumByName("sdq", &bus, &dev));
         },
         {},
         // No table is -1, with no code of its own.
         [](const CallResult &r) { return r.ret == 0 || r.ret == -1; },
         [] { return std::string(); }},
        {"usb_is_cardreader",
         [] {
             FreeTmpNames();
             // A USB disk whose port a table of readers would name.
             const std::string port = "/sys/devices/pci0000:00/usb2/2-1/host7/target7:0:0/7:0:0:0";
             MakeDirs(port);
             MakeDirs("/sys/block/sdq");
             // symlink fails on a name that exists, and the setup serves several attacks, so the
             // old link has to go first.
             unlink("/sys/block/sdq/device");
             ASSERT_EQ(symlink(port.c_str(), "/sys/block/sdq/device"), 0);
         },
         {USB_CARDREADER_TABLE},
         [] { return Result(usb_is_cardreader("sdq")); },
         {},
         [](const CallResult &) { return true; },
         [] { return std::string(); }},
        {"user_db_open",
         FreshAccounts,
         UserCacheNames(),
         [] {
             // The call returns a pointer and no status, so a null has to be explained by the
             // error code alone, which must not be an older one.
             VLIBCErrorStateSetCode(0);
             VEMO_USER_DB *db = user_db_open();
             const CallResult r = Result(db ? 0 : -1);
             user_db_close(db);
             return r;
         },
         {"/tmp"},
         {},
         [] {
             std::string missing;
             // Joins the complaints of all the caches, so one bad file does not hide another; an
             // empty string means that each is root's own.
             for (const std::string &name : UserCacheNames()) missing += RootsFile(name);
             return missing;
         }},
        // The storage library's folder in /tmp: the action locks and the
        // records of running builds.
        {"space_lock",
         [] { RemoveTree("/tmp/space"); },
         {"/tmp/space/", "/tmp/space/lock/", "/tmp/space/lock/action_batch.lock"},
         [] {
             const int id = space_lock(SPACE_LOCK_ACTION_BATCH, 2);
             // Taken before the unlock, which could change the code. The unlock runs only for a
             // lock that was granted, as a negative id names none.
             const CallResult r = Result(id);
             if (id >= 0) space_unlock(id);
             return r;
         },
         {},
         // A folder there that is not root's is logged and refused, no code.
         [](const CallResult &r) { return r.ret >= 0 || r.ret == -1; },
         [] { return RootsFile("/tmp/space/lock/action_batch.lock"); }},
        {"space_build_file_get",
         [] { RemoveTree("/tmp/space"); },
         {"/tmp/space/", "/tmp/space/space_building_1_1"},
         [] {
             SPACE_BUILD_FILE_OBJECT *list = nullptr;
             const int ret = space_build_file_get(&list);
             // A build someone else's folder names is no build of root's.
             const CallResult r = Result(ret == 0 && list ? -1 : ret);
             // Freed last, because the result above depends on whether the list is null.
             space_build_file_object_free(list);
             return r;
         },
         {},
         {},
         {}},
        {"virtual_space_layer_lock",
         FreeTmpNames,
         {VSPACE_LAYER_LOCK_FILE},
         [] {
             FILE *holder = nullptr;
             const int ret = virtual_space_layer_lock(LOCK_EX, &holder);
             const CallResult r = Result(ret);
             // Releases the lock after the result is taken, so the next run of the row does not
             // wait for one held by this process.
             virtual_space_layer_unlock(&holder);
             return r;
         },
         {},
         {},
         {}},
    };
    return ops;
}

// Rows that fail today, each with its fault; they are mended elsewhere.
// Take a row off once it passes.
const std::map<std::pair<std::string, Attack>, std::string> &Pending()
{
    // None today: {{"operation", Attack::kLink}, "the fault"}.
    static const std::map<std::pair<std::string, Attack>, std::string> pending;
    // Keyed by row name and attack together, so one known fault excuses a single attack and leaves
    // the others on that row failing as usual.
    return pending;
}

struct PrintedRow {
    AdversaryRow row;
    std::string note;
};

// Lives for the whole program, so the rows of each finished case are still there when PrintTable
// prints them at the end.
std::vector<PrintedRow> &AllRows()
{
    static std::vector<PrintedRow> rows;
    return rows;
}

// Splits the rows into two lists of equal length, where a note belongs to the row with the same
// index.
std::string Table(const std::vector<PrintedRow> &rows)
{
    std::vector<AdversaryRow> r;
    std::vector<std::string> notes;
    for (const auto &p : rows) {
        r.push_back(p.row);
        notes.push_back(p.note);
    }
    return AdversaryTable(r, notes);
}

// The whole table once every case has run.
class PrintTable : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Each case has printed its own rows by now, so a table of three rows or fewer is not
        // printed a second time.
        if (AllRows().size() > 3) printf("\n%s", Table(AllRows()).c_str());
    }
};

::testing::Environment *const g_print = ::testing::AddGlobalTestEnvironment(new PrintTable);
::testing::Environment *const g_shipped = ::testing::AddGlobalTestEnvironment(new ShippedConfigEnvironment);

// The parameter is an index into Operations() and not the row itself; CaseName turns it into a
// readable name.
class WhereUsersWrite : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        // Four mounts of their own, so that moves between volumes cross a file system as they do
        // on real disks. The first two hold 16 MiB and the sticks 8 MiB.
        MountTmpfs(kVol1, 16 << 20);
        MountTmpfs(kVol2, 16 << 20);
        MountTmpfs(kUsb1, 8 << 20, "/dev/sdq1");
        MountTmpfs(kUsb2, 8 << 20, "/dev/sdr1");
        // The ACL tool sets an entry on the file it is given, following a
        // link as the real one does: given root's file, it changes it.
        FakeToolOptions acl;
        // The empty loop leaves the last argument in "last", which is the file the tool is given.
        // The closing exit 0 reports success even where setfacl fails, so the copy does not stop
        // for that.
        acl.shell = "for last; do :; done; setfacl -m u:1000:rw -- \"$last\" 2>/dev/null; exit 0";
        InstallFakeTool(VEMO_COPY_ACL_TOOL, acl);
        // A hard link cannot cross file systems, so each place under attack needs a tree of root's
        // on its own mount. They are planted after the mounts, which would otherwise cover them.
        for (const std::string &root : {kVol1, kVol2, kUsb1, kUsb2, std::string("/tmp")})
            canaries_.push_back(std::make_unique<CanaryTree>(root + "/canary"));
    }
    // The pointers are borrowed: canaries_ keeps the trees, so the list is good only while the
    // fixture lives.
    std::vector<CanaryTree *> Canaries()
    {
        std::vector<CanaryTree *> out;
        for (auto &c : canaries_) out.push_back(c.get());
        return out;
    }
    std::vector<std::unique_ptr<CanaryTree>> canaries_;
};

std::string CaseName(const ::testing::TestParamInfo<size_t> &info)
{
    std::string name;
    // Test names may not hold spaces or punctuation, so "copy a file" becomes "copy_a_file". The
    // cast keeps a negative char from reaching isalnum, which is not defined for one.
    for (char c : Operations()[info.param].name) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace

TEST_P(WhereUsersWrite, UnderTheAdversary)
{
    const Operation &op = Operations()[GetParam()];
    AdversaryCall call;
    call.name = op.name;
    call.setup = op.setup;
    call.paths = op.paths;
    call.call = op.call;
    call.watch = op.watch;
    call.clean = op.clean;
    call.effect = op.effect;
    std::vector<PrintedRow> rows;
    // Each attack gives one row, and a failure does not end the loop, so the table shows how the
    // operation fares under all of them.
    for (Attack attack : AllAttacks()) {
        const AdversaryRow row = RunAdversary(call, attack, Canaries());
        const auto known = Pending().find({op.name, attack});
        std::string note;
        // A listed row that passes gets a note too, which tells the reader that its entry can come
        // off the list.
        if (known != Pending().end())
            note = row.Bad() ? "pending: " + known->second : "pending, passed this time: " + known->second;
        rows.push_back({row, note});
        AllRows().push_back({row, note});
        // A row without a single run would have nothing bad to show and would look like a pass.
        EXPECT_GT(row.runs, 0) << AttackName(attack);
        // A bad row fails the test unless it is listed as pending; a listed one is just printed
        // with its note.
        if (row.Bad() && known == Pending().end())
            ADD_FAILURE() << op.name << " under a " << AttackName(attack) << ": " << row.first;
    }
    printf("%s", Table(rows).c_str());
}

// The range ends before size(), so the indexes are 0 to size() - 1 and each row becomes a test of
// its own.
INSTANTIATE_TEST_SUITE_P(Operations, WhereUsersWrite, ::testing::Range<size_t>(0, Operations().size()), CaseName);

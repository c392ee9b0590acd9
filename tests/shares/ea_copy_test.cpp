// The attribute copy between file-system kinds: a store written in the
// source kind's form must arrive whole in the destination kind's form, and
// a move must leave nothing of it behind, except what failed to arrive.
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eas_fixture.h"
#include "index_fixture.h"
#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_fs.h"
#include "vlibc_stat.h"

using namespace vemo::test;

// Plants attribute stores in one file-system kind's layout, runs the copy under test and reads the
// result back in the destination kind's layout. WriteStore and ReadStore are the two halves of
// that round trip, and Store is the form-neutral value they are compared in. The fixture mounts
// two tmpfs volumes for each kind and declares the FAT and HFS ones in a type list, which has to
// exist before a copy runs. Source and destination usually sit on different volumes, and cases
// sharing a mount use separate folders so that leftovers of one cannot be taken for those of
// another. Later tests cover failures, queue notices and whole folder copies.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// The value picks both the mount points in Volume and the on-disk layout in WriteStore and
// ReadStore, so a new kind needs a branch in each of them.
enum Kind { EXT, FAT, HFS };

// The second volume of a kind is a separate mount, so even a copy from EXT to EXT crosses a
// file-system boundary: "/volume1" to "/volume2".
const char *Volume(Kind k, bool second)
{
    switch (k) {
    case EXT:
        return second ? "/volume2" : "/volume1";
    case FAT:
        return second ? "/volumeUSB2/usbshare2" : "/volumeUSB1/usbshare1";
    default:
        return second ? "/volumeUSB4/usbshare4" : "/volumeUSB3/usbshare3";
    }
}

const char *KindName(Kind k) { return k == EXT ? "EXT" : k == FAT ? "FAT" : "HFS"; }

// A store as every form should carry it.
struct Store {
    // The order matters because vectors compare element by element. Sample lists "colour" before
    // "user.note", and ReadStore sorts what it finds to match.
    std::vector<std::pair<std::string, std::string>> attrs;  // sorted by name
    std::string finderInfo;                                  // 32 bytes
    std::string fork;
    std::map<std::string, std::string> perFile;
    // Compares the four members in turn, so one missing attribute or one changed fork byte makes
    // two stores unequal.
    bool operator==(const Store &) const = default;
};

Store Sample()
{
    Store s;
    s.attrs = {{"colour", "blue"}, {"user.note", eas_test::Pattern(1500)}};
    // The 8 characters of "TEXTvemo" and 24 filler bytes give the 32 bytes a FinderInfo must have.
    s.finderInfo = "TEXTvemo" + std::string(24, '\x01');
    s.fork = eas_test::Pattern(300, 3);
    s.perFile = {{"VEMO@thumb_S.jpg", "small"}, {"VEMO@thumb_M.jpg", "medium"}};
    return s;
}

// "/volume1/o/a.txt" splits into "/volume1/o" and "a.txt". Callers must pass a path with a slash:
// without one rfind gives npos and both helpers return the whole string.
std::string Dir(const std::string &file) { return file.substr(0, file.rfind('/')); }
std::string Base(const std::string &file) { return file.substr(file.rfind('/') + 1); }

// The HFS volumes here are tmpfs mounts, so their native attributes are kept as user attributes
// under this prefix. ReadStore strips it again before it compares names.
const std::string kHfsPrefix = "user.vemo.hfs.";

// Writes the store of `file` in the form kind `k` keeps it.
void WriteStore(Kind k, const std::string &file, const Store &s)
{
    // The file comes first because the HFS branch sets attributes on it, and setxattr fails on a
    // path that does not exist.
    WriteFile(file, "data");
    // One prefix serves two uses: "/@eaDir/a.txt" is the folder of per-file entries, and
    // "/@eaDir/a.txt@VemoEAStream" is a stream beside that folder.
    std::string ea = Dir(file) + "/@eaDir/" + Base(file);
    // Per-file entries have the same place in the three kinds, so they are written before the
    // layouts part.
    for (const auto &[name, value] : s.perFile) WriteFile(ea + "/" + name, value);
    if (k == EXT) {
        // EXT splits the store over two streams: the attributes go here with an empty fork, the
        // fork and FinderInfo go to the resource stream without attributes. Either can therefore
        // exist, fail or be moved without the other.
        WriteFile(ea + "@VemoEAStream", eas_test::Build(s.attrs, ""));
        WriteFile(ea + "@VemoResource", eas_test::Build({}, s.fork, false, s.finderInfo));
    } else if (k == FAT) {
        // FAT keeps attributes, FinderInfo and fork together in one "._" companion next to the
        // file, outside @eaDir.
        WriteFile(Dir(file) + "/._" + Base(file), eas_test::Build(s.attrs, s.fork, true, s.finderInfo));
    } else {
        auto set = [&](const std::string &name, const std::string &v) {
            // The assertion leaves only the lambda, so after one failed attribute the rest are
            // still tried and reported by name.
            ASSERT_EQ(setxattr(file.c_str(), (kHfsPrefix + name).c_str(), v.data(), v.size(), 0), 0) << name;
        };
        for (const auto &[name, value] : s.attrs) set(name, value);
        set("com.apple.FinderInfo", s.finderInfo);
        set("rsrc", s.fork);
    }
}

// Reads the store of `file` from the form of kind `k`; "" or what is wrong.
std::string ReadStore(Kind k, const std::string &file, Store *s)
{
    std::string ea = Dir(file) + "/@eaDir/" + Base(file);
    // A missing folder simply leaves perFile empty. A listed entry that cannot be read is recorded
    // as "?", which makes the later comparison fail instead of hiding the entry.
    if (Exists(ea))
        for (const std::string &name : ListDir(ea)) s->perFile[name] = ReadFile(ea + "/" + name).value_or("?");
    eas_test::Stream st;
    if (k == EXT) {
        // A missing stream reaches Parse as an empty string, so its absence is judged there. The
        // prefix added to the answer tells which of the two streams was at fault.
        std::string why = eas_test::Parse(ReadFile(ea + "@VemoEAStream").value_or(""), &st);
        if (!why.empty()) return "attribute stream: " + why;
        // The attributes are taken out of st before the second Parse call uses the same object for
        // the resource stream.
        for (const auto &a : st.attrs) s->attrs.emplace_back(a.name, a.value);
        why = eas_test::Parse(ReadFile(ea + "@VemoResource").value_or(""), &st);
        if (!why.empty()) return "resource stream: " + why;
        s->finderInfo = st.finderInfo;
        s->fork = st.fork;
    } else if (k == FAT) {
        std::string why = eas_test::Parse(ReadFile(Dir(file) + "/._" + Base(file)).value_or(""), &st);
        if (!why.empty()) return "._ file: " + why;
        for (const auto &a : st.attrs) s->attrs.emplace_back(a.name, a.value);
        s->finderInfo = st.finderInfo;
        s->fork = st.fork;
    } else {
        char names[8192];
        // The call fills the buffer with names that each end in a NUL byte. On failure it returns
        // -1, the loop does not run and the store reads as empty.
        ssize_t n = listxattr(file.c_str(), names, sizeof names);
        for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(strlen(names + at)) + 1) {
            std::string name = names + at;
            // Attributes outside the prefix do not belong to the store and would otherwise show up
            // as extra entries.
            if (name.rfind(kHfsPrefix, 0) != 0) continue;
            std::string value(4096, '\0');
            ssize_t len = getxattr(file.c_str(), name.c_str(), value.data(), value.size());
            // Cutting the buffer to the returned length matters, as trailing NUL bytes would make
            // a 1500-byte value differ from the sample. A value over 4096 bytes makes getxattr
            // fail and reads as empty.
            value.resize(len < 0 ? 0 : static_cast<size_t>(len));
            name = name.substr(kHfsPrefix.size());
            // Two names are reserved for the FinderInfo and the fork. They must not land among the
            // attributes, which the other layouts keep apart from them.
            if (name == "com.apple.FinderInfo") s->finderInfo = value;
            else if (name == "rsrc") s->fork = value;
            else s->attrs.emplace_back(name, value);
        }
    }
    // Neither a stream nor listxattr is relied on for name order, so the sort is what makes the
    // result comparable with Sample.
    std::sort(s->attrs.begin(), s->attrs.end());
    return "";
}

// What of the store a moved-away source still has in kind `k`'s own form
// (HFS+ attributes go with the file itself and are not counted).
std::vector<std::string> Leftovers(Kind k, const std::string &file)
{
    // Looks for the whole @eaDir folder and not just this file's entries, so a caller must give
    // the file a folder of its own. A neighbour's store would count as a leftover.
    std::vector<std::string> left;
    for (const std::string &p : {Dir(file) + "/@eaDir", Dir(file) + "/._" + Base(file)})
        if (Exists(p)) left.push_back(p);
    (void)k;
    return left;
}

class EaCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeTool("/usr/vemo/bin/vemoacltool");
        std::string kinds;
        for (Kind k : {EXT, FAT, HFS})
            for (bool second : {false, true}) {
                MountTmpfs(Volume(k, second));
                // Only FAT and HFS volumes get a line, such as "/volumeUSB1/usbshare1 vfat". The
                // mounts are all tmpfs, so this list is what tells those two kinds apart.
                if (k != EXT) kinds += std::string(Volume(k, second)) + (k == FAT ? " vfat\n" : " hfsplus\n");
            }
        WriteFile("/run/vemo_platform/fs_types", kinds);
    }
};

}  // namespace

// Nine pairs less the two skipped ones, each copied and moved, make 14 cases. Every one starts
// from the same sample.
TEST_F(EaCopy, StoreArrivesWholeBetweenEveryPairOfKinds)
{
    const Store sample = Sample();
    for (Kind from : {EXT, FAT, HFS})
        for (Kind to : {EXT, FAT, HFS})
            for (int move : {0, 1}) {
                if (from == FAT && to == HFS) continue;  // no transfer between these kinds
                if (from == HFS && to == FAT) continue;
                SCOPED_TRACE(std::string(KindName(from)) + " -> " + KindName(to) + (move ? " move" : " copy"));
                // The mounts outlive the loop pass, so the name carries both kinds and the mode.
                // An EXT to FAT move works in "fEXTFAT1" and its leftovers are its own.
                std::string name = std::string("f") + KindName(from) + KindName(to) + std::to_string(move);
                std::string src = std::string(Volume(from, false)) + "/" + name + "/a.txt";
                std::string dst = std::string(Volume(to, true)) + "/" + name + "/a.txt";
                WriteStore(from, src, sample);
                WriteFile(dst, "data");
                EXPECT_EQ(VEMOEACopy(src.c_str(), dst.c_str(), move, 1, -1, -1, 0, 0), 0);
                Store got;
                EXPECT_EQ(ReadStore(to, dst, &got), "");
                EXPECT_EQ(got.attrs, sample.attrs);
                EXPECT_EQ(got.finderInfo, sample.finderInfo);
                // Compared as a bool so that a mismatch prints the fork's size instead of its raw
                // bytes.
                EXPECT_TRUE(got.fork == sample.fork) << got.fork.size();
                EXPECT_EQ(got.perFile, sample.perFile);
                if (move) {
                    EXPECT_EQ(Leftovers(from, src), std::vector<std::string>{});
                } else {
                    // A copy must not touch its source, so the source is read again in its own
                    // form and compared as a whole.
                    Store kept;
                    EXPECT_EQ(ReadStore(from, src, &kept), "");
                    EXPECT_TRUE(kept == sample);
                }
            }
}

TEST_F(EaCopy, CompanionEdgesOfFatVolumes)
{
    Store sample = Sample();
    // Attributes alone on EXT: no resource stream in either layout, so no
    // "._" file is written.
    const std::string onlyAttrs = "/volume1/o/a.txt";
    WriteStore(EXT, onlyAttrs, sample);
    // With the resource stream gone the source has neither fork nor FinderInfo, and the call below
    // still has to report success.
    ASSERT_EQ(unlink("/volume1/o/@eaDir/a.txt@VemoResource"), 0);
    WriteFile("/volumeUSB1/usbshare1/o/a.txt", "data");
    EXPECT_EQ(VEMOEACopy(onlyAttrs.c_str(), "/volumeUSB1/usbshare1/o/a.txt", 0, 0, -1, -1, 0, 0), 0);
    EXPECT_FALSE(Exists("/volumeUSB1/usbshare1/o/._a.txt"));

    // A name FAT refuses: the "._" name is mapped before the conversion.
    WriteStore(EXT, "/volume1/c/a:b", sample);
    // Only the folder is made. The destination file itself does not exist, and the companion is
    // still expected to be written.
    MakeDirs("/volumeUSB1/usbshare1/c");
    EXPECT_EQ(VEMOEACopy("/volume1/c/a:b", "/volumeUSB1/usbshare1/c/a:b", 0, 0, -1, -1, 0, 0), 0);
    eas_test::Stream st;
    // The colon is replaced by a dash in the companion's name, so "a:b" is found as "._a-b".
    EXPECT_EQ(eas_test::Parse(ReadFile("/volumeUSB1/usbshare1/c/._a-b").value_or(""), &st), "");
    EXPECT_EQ(st.finderInfo, sample.finderInfo);
    EXPECT_EQ(st.attrs.size(), sample.attrs.size());
    EXPECT_FALSE(Exists("/volumeUSB1/usbshare1/c/._a:b"));

    // FAT to FAT without a companion: nothing to copy, no failure.
    WriteFile("/volumeUSB1/usbshare1/n/a.txt", "data");
    WriteFile("/volumeUSB2/usbshare2/n/a.txt", "data");
    EXPECT_EQ(VEMOEACopy("/volumeUSB1/usbshare1/n/a.txt", "/volumeUSB2/usbshare2/n/a.txt", 1, 0, -1, -1, 0, 0), 0);
    EXPECT_FALSE(Exists("/volumeUSB2/usbshare2/n/._a.txt"));
}

TEST_F(EaCopy, MoveToAReadOnlyVolumeKeepsTheSource)
{
    const Store sample = Sample();
    for (Kind k : {EXT, FAT}) {
        SCOPED_TRACE(KindName(k));
        std::string src = std::string(Volume(k, false)) + "/r/a.txt";
        std::string dst = std::string(Volume(k, true)) + "/r/a.txt";
        WriteStore(k, src, sample);
        WriteFile(dst, "data");
        // The remount comes after the destination file is written, since nothing can be created on
        // the volume from here on.
        ASSERT_EQ(mount(nullptr, Volume(k, true), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        EXPECT_EQ(VEMOEACopy(src.c_str(), dst.c_str(), 1, 1, -1, -1, 0, 0), -1);
        Store kept;
        // Reading the source back in full shows that the move deletes only after a successful
        // write. Deleting first would lose the store here.
        EXPECT_EQ(ReadStore(k, src, &kept), "");
        EXPECT_EQ(kept.attrs, sample.attrs);
        EXPECT_EQ(kept.fork, sample.fork);
        EXPECT_EQ(kept.perFile, sample.perFile);
    }
}

TEST_F(EaCopy, KindsThatCannotBeFoundFail)
{
    SyslogCapture log;
    WriteStore(EXT, "/volume1/k/a.txt", Sample());
    // A destination without a slash has no folder part to take the file-system type from, so the
    // call fails before any copying.
    EXPECT_EQ(VEMOEACopy("/volume1/k/a.txt", "a.txt", 0, 1, -1, -1, 0, 0), -1);
    EXPECT_TRUE(log.Contains("(VEMOEACopy) Failed to strrchr '/' of a.txt"));
    EXPECT_EQ(VEMOEACopy("/volume1/k/a.txt", "/proc/k/a.txt", 0, 1, -1, -1, 0, 0), -1);
    EXPECT_TRUE(log.Contains("(VEMOEACopy) Failed to get fs type of /proc/k/a.txt."));
    EXPECT_EQ(VEMOEACopy(nullptr, "/volume2/a.txt", 0, 1, -1, -1, 0, 0), -1);
    EXPECT_FALSE(Exists("/proc/k"));
}

TEST_F(EaCopy, AnUnreadableResourceStreamStillSetsTheAttributesOnHfs)
{
    Store sample = Sample();
    WriteStore(EXT, "/volume1/h/a.txt", sample);
    // Builds the same bytes WriteStore put there, so the version field at bytes 4 to 7 is the only
    // difference from a good stream.
    std::string res = eas_test::Build({}, sample.fork, false, sample.finderInfo);
    eas_test::Put32(res, 4, 0x00010000);  // a version this system never wrote
    WriteFile("/volume1/h/@eaDir/a.txt@VemoResource", res);
    WriteFile("/volumeUSB3/usbshare3/h/a.txt", "data");
    // Calls the EXT to HFS step directly with the move flag set. It reports -1 for the resource
    // stream although the attributes were carried over, so a failure does not mean that nothing
    // changed.
    EXPECT_EQ(EACopyStreamToXattr("/volume1/h/a.txt", "/volumeUSB3/usbshare3/h/a.txt", 1), -1);
    Store got;
    EXPECT_EQ(ReadStore(HFS, "/volumeUSB3/usbshare3/h/a.txt", &got), "");
    EXPECT_EQ(got.attrs, sample.attrs);
    EXPECT_EQ(got.fork, "");
    // The attributes reached the destination and left; the resource stream
    // did not and stayed.
    EXPECT_FALSE(Exists("/volume1/h/@eaDir/a.txt@VemoEAStream"));
    EXPECT_TRUE(Exists("/volume1/h/@eaDir/a.txt@VemoResource"));
}

TEST_F(EaCopy, CopyAndMoveSendTheirNoticesAndSetTheArchiveAttribute)
{
    using shares_test::Section;
    index_test::Box("supportphoto=\"yes\"\nsupportfileindex=\"yes\"\n",
                    Section("music", "/volume1/music", "\tmediaindex=yes\n\tfileindex=yes\n"));
    const std::string mediaQueue = "/var/spool/vemo_indexing_queue";
    const std::string findexQueue = "/volume1/@eaDir/music/VEMO@file_index_queue";
    MakeDirs("/var/spool");
    WriteStore(EXT, "/volume1/music/x.mp3", Sample());
    WriteFile("/volume1/music/y.mp3", "data");
    // The index queue is created empty because the check after the first copy wants an existing,
    // empty file. The media queue is read with a fallback and may be absent.
    WriteFile(findexQueue, "");

    // With the last two arguments 0 the store is copied but neither queue gets a line. The archive
    // attribute is still expected, so it does not depend on the notices.
    EXPECT_EQ(VEMOEACopy("/volume1/music/x.mp3", "/volume1/music/y.mp3", 0, 1, -1, -1, 0, 0), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "");
    EXPECT_EQ(ReadFile(findexQueue), "");
    VEMOStat st = {};
    ASSERT_EQ(VLIBCFileStat("/volume1/music/y.mp3", VEMOST_EXTRA, &st), 0);
    EXPECT_TRUE(st.st_smbattr & VEMO_SMB_ARCHIVE);

    EXPECT_EQ(VEMOEACopy("/volume1/music/x.mp3", "/volume1/music/y.mp3", 0, 1, -1, -1, 1, 1), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "a:/volume1/music/y.mp3\n");
    EXPECT_NE(ReadFile(findexQueue).value_or("").find("a:"), std::string::npos);

    // Both queues are emptied so that the lines of the earlier copy cannot satisfy the checks on
    // the move.
    WriteFile(mediaQueue, "");
    WriteFile(findexQueue, "");
    WriteFile("/volume1/music/z.mp3", "data");
    EXPECT_EQ(VEMOEACopy("/volume1/music/x.mp3", "/volume1/music/z.mp3", 1, 1, -1, -1, 1, 1), 0);
    // A move is one media line holding the new path and then the old one, where a copy wrote an
    // "a:" line with the destination alone.
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "n:/volume1/music/z.mp3:/volume1/music/x.mp3\n");
    std::string queued = ReadFile(findexQueue).value_or("");
    EXPECT_NE(queued.find("D:"), std::string::npos) << queued;
    EXPECT_NE(queued.find("A:"), std::string::npos) << queued;
    // The removal of the old path has to be queued ahead of the addition of the new one, so the
    // order of the two lines is part of the contract.
    EXPECT_LT(queued.find("D:"), queued.find("A:")) << queued;
}

// The walk of a folder copy looks a file's store up only where its folder
// holds one or the file has a "._" companion: beside files without a store,
// every file that has one still brings it, and those without get none.
TEST_F(EaCopy, FolderCopiesBringTheStoresOfTheFilesThatHaveThem)
{
    const Store sample = Sample();
    // From FAT the copy prepares the destination's store folder for every
    // file; to FAT a file without a stream ends the attribute copy before
    // the archive attribute.
    struct Case {
        Kind from, to;
        // The first flag tells whether a folder without stores still gets an @eaDir, the second
        // whether files without a store end up with the archive attribute.
        bool storeFolderForAll, plainArchived;
    } cases[] = {{EXT, EXT, false, true},
                 {FAT, EXT, true, true},
                 {EXT, FAT, false, false},
                 {HFS, EXT, false, true},
                 {HFS, HFS, false, true}};
    for (const Case &c : cases) {
        std::string name = std::string("w") + KindName(c.from) + KindName(c.to);
        SCOPED_TRACE(name);
        const std::string src = std::string(Volume(c.from, false)) + "/" + name;
        const std::string dst = std::string(Volume(c.to, true)) + "/" + name;
        // A folder with one file that has a store and one that has none,
        // and a folder without any store.
        WriteStore(c.from, src + "/mixed/with.txt", sample);
        // This file shares its folder with an @eaDir that holds nothing for it, so the walk does
        // look for a store and has to cope with finding none.
        WriteFile(src + "/mixed/plain.txt", "plain");
        WriteFile(src + "/bare/plain.txt", "bare");
        VEMO_COPY_OPTION opt{};
        opt.noMediaIndex = 1;
        opt.copyEaDir = 1;
        ASSERT_EQ(VEMOCopyDirectory(src.c_str(), dst.c_str(), &opt), 0);
        Store got;
        EXPECT_EQ(ReadStore(c.to, dst + "/mixed/with.txt", &got), "");
        EXPECT_EQ(got.attrs, sample.attrs);
        EXPECT_EQ(got.finderInfo, sample.finderInfo);
        EXPECT_TRUE(got.fork == sample.fork) << got.fork.size();
        EXPECT_EQ(got.perFile, sample.perFile);
        for (const std::string &plain : {dst + "/mixed/plain.txt", dst + "/bare/plain.txt"}) {
            SCOPED_TRACE(plain);
            Store none;
            // The result is ignored because a file without streams may well be reported as
            // unparsable. What counts is that no attribute, fork or per-file entry was picked up.
            ReadStore(c.to, plain, &none);
            EXPECT_TRUE(none.attrs.empty());
            EXPECT_TRUE(none.fork.empty());
            EXPECT_TRUE(none.perFile.empty());
        }
        EXPECT_EQ(ReadFile(dst + "/mixed/plain.txt"), "plain");
        EXPECT_EQ(Exists(dst + "/bare/@eaDir"), c.storeFolderForAll);
        // The copied files are marked for backup.
        for (const std::string &f : {dst + "/mixed/with.txt", dst + "/mixed/plain.txt", dst + "/bare/plain.txt"}) {
            VEMOStat st = {};
            ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_EXTRA, &st), 0) << f;
            // The file with a store is marked in every case. From EXT to FAT, for example,
            // "with.txt" has the attribute and both "plain.txt" files lack it.
            bool want = c.plainArchived || f == dst + "/mixed/with.txt";
            EXPECT_EQ((st.st_smbattr & VEMO_SMB_ARCHIVE) != 0, want) << f;
        }
    }
}

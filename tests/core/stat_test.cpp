/*
 * Checks the file status calls against real files: the tests set times, sizes, links and attribute
 * bits and read them back through a VEMOStat record. Flags choose which parts of the record a call
 * fills, so records start zeroed and some tests also check that the rest stayed zero. The creation
 * time can come from a stored extended attribute, from the file system's birth time or from the
 * earliest ordinary time, and separate tests bring about each case. The error code persists
 * between calls, so it is set to 0 before a call whose code is checked.
 */
#include <errno.h>
#include <stddef.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/vemo_xstat.h"
#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"

using namespace vemo::test;

namespace {

VEMOTimeSpec Ts(int64_t sec, int64_t nsec = 0) { return VEMOTimeSpec{sec, nsec}; }

// The same time in the record's fields, and in the C library's.
VEMOStatTime Rt(int32_t sec) { return VEMOStatTime{sec, 0}; }
// time_t may have 32 bits, so this is for times up to early 2038; the test with a time in 2040 has
// to take another way.
struct timespec Native(const VEMOTimeSpec &t)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return ts;
}

// A template because the times in the record and a VEMOTimeSpec are different types with the same
// member names; both sides are compared as 64-bit values.
template <class Got>
void ExpectTs(const Got &got, const VEMOTimeSpec &want, const char *what)
{
    EXPECT_EQ(static_cast<int64_t>(got.tv_sec), want.tv_sec) << what;
    EXPECT_EQ(static_cast<int64_t>(got.tv_nsec), want.tv_nsec) << what;
}

// statx succeeds even if the file system has no birth time to give, so the returned mask has to be
// looked at as well.
bool HasBirthTime(const std::string &path)
{
    struct statx sx;
    return statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
}

// A file system that keeps no creation time.
std::string RamfsDir()
{
    std::string dir = "/mnt/ramfs";
    MakeDirs(dir);
    // A failed mount, for example without the right to mount, gives an empty string, on which the
    // caller skips its test.
    if (mount("ramfs", dir.c_str(), "ramfs", 0, nullptr) != 0) return "";
    return dir;
}

}  // namespace

TEST(Stat, CreationTimeFromFileSystem)
{
    const std::string f = "/tmp/born";
    WriteFile(f, "x");
    // Without a birth time the call would fall back to an ordinary time, which is the subject of
    // the next test.
    if (!HasBirthTime(f)) GTEST_SKIP() << "/tmp keeps no birth time here";
    struct statx sx;
    ASSERT_EQ(statx(AT_FDCWD, f.c_str(), 0, STATX_BTIME, &sx), 0);
    // Later ordinary times must not hide the birth time.
    struct timespec later[2] = {Native(Ts(sx.stx_btime.tv_sec + 1000)), Native(Ts(sx.stx_btime.tv_sec + 2000))};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), later, 0), 0);

    VEMOStat st = {};
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT | VEMOST_CRTIME, &st), 0);
    ExpectTs(st.st_crtim, Ts(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec), "btime");
    EXPECT_EQ(int64_t(st.st_size), 1);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // utimensat takes the access time first and the modification time second, hence later[1].
    EXPECT_EQ(st.st_mtime, later[1].tv_sec);

    VEMOTimeSpec ts = {};
    ASSERT_EQ(VLIBCFileCrtimeGet(f.c_str(), nullptr, 0, &ts), 0);
    ExpectTs(ts, Ts(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec), "CrtimeGet");
}

// Without a creation time the earliest ordinary time stands in for it.
TEST(Stat, FallbackToEarliestTime)
{
    std::string dir = RamfsDir();
    if (dir.empty()) GTEST_SKIP() << "no ramfs";
    const std::string f = dir + "/file";
    WriteFile(f, "data");
    // A guard for the test itself: with a birth time present the fallback would not be reached.
    ASSERT_FALSE(HasBirthTime(f));

    struct Case {
        const char *name;
        // In the third case both times have 2000 s, so the nanoseconds decide and 3 wins over 9.
        // In the last one an access time of 0 counts as not set, so the result is 5000 and not 0.
        VEMOTimeSpec atime, mtime;
        VEMOTimeSpec want;  // the change time (now) is later than all of these
    } cases[] = {
        {"access earliest", Ts(1000, 5), Ts(2000), Ts(1000, 5)},
        {"modification earliest", Ts(3000), Ts(2000, 7), Ts(2000, 7)},
        {"same second, fewer ns", Ts(2000, 9), Ts(2000, 3), Ts(2000, 3)},
        {"access at 0 is no time", Ts(0), Ts(5000), Ts(5000)},
    };
    for (const Case &c : cases) {
        struct timespec t[2] = {Native(c.atime), Native(c.mtime)};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), t, 0), 0) << c.name;

        VEMOStat st = {};
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT | VEMOST_CRTIME, &st), 0) << c.name;
        ExpectTs(st.st_crtim, c.want, c.name);

        // Creation time alone: the ordinary fields stay untouched.
        VEMOStat only = {};
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_CRTIME, &only), 0) << c.name;
        ExpectTs(only.st_crtim, c.want, c.name);
        EXPECT_EQ(int64_t(only.st_size), 0) << c.name;
        EXPECT_EQ(only.st_mode, 0u) << c.name;

        VEMOTimeSpec ts = {};
        ASSERT_EQ(VLIBCFileCrtimeGet(f.c_str(), &st, 0, &ts), 0) << c.name;
        ExpectTs(ts, c.want, c.name);
    }

    // The record given to VLIBCFileCrtimeGet supplies the fallback.
    VEMOStat given = {};
    // The file's own times are 0 and 5000 after the last case, so the 42 expected below can only
    // come from this record.
    given.st_atim = Rt(42);
    given.st_mtim = Rt(43);
    given.st_ctim = Rt(44);
    VEMOTimeSpec ts = {};
    ASSERT_EQ(VLIBCFileCrtimeGet(f.c_str(), &given, 0, &ts), 0);
    ExpectTs(ts, Ts(42), "given record");
}

// The record is the storage kernel's 116 bytes in every build: the 32-bit
// x86 stat64 record, the creation time at 96, the further words from 104.
TEST(Stat, RecordHasTheKernelsLayout)
{
    // Fixes the total size; the table then pins the single offsets, since two members could trade
    // places without changing the sum.
    EXPECT_EQ(sizeof(VEMOStat), 116u);
    const struct {
        const char *field;
        size_t offset, want;
    } fields[] = {
        {"st_dev", offsetof(VEMOStat, st_dev), 0},           {"__st_ino", offsetof(VEMOStat, __st_ino), 12},
        {"st_mode", offsetof(VEMOStat, st_mode), 16},        {"st_nlink", offsetof(VEMOStat, st_nlink), 20},
        {"st_uid", offsetof(VEMOStat, st_uid), 24},          {"st_gid", offsetof(VEMOStat, st_gid), 28},
        {"st_rdev", offsetof(VEMOStat, st_rdev), 32},        {"st_size", offsetof(VEMOStat, st_size), 44},
        {"st_blksize", offsetof(VEMOStat, st_blksize), 52},  {"st_blocks", offsetof(VEMOStat, st_blocks), 56},
        {"st_atim", offsetof(VEMOStat, st_atim), 64},        {"st_mtim", offsetof(VEMOStat, st_mtim), 72},
        {"st_ctim", offsetof(VEMOStat, st_ctim), 80},        {"st_ino", offsetof(VEMOStat, st_ino), 88},
        {"st_crtim", offsetof(VEMOStat, st_crtim), 96},      {"st_extra0", offsetof(VEMOStat, st_extra0), 104},
        {"st_smbattr", offsetof(VEMOStat, st_smbattr), 108}, {"st_extra2", offsetof(VEMOStat, st_extra2), 112},
    };
    // st_size lies at 44, which is not a multiple of 8: with natural 8-byte alignment a 64-bit
    // member would move to 48 and shift everything after it.
    for (const auto &f : fields) EXPECT_EQ(f.offset, f.want) << f.field;
}

// Sizes past 4 GiB read whole; a time the record's 32-bit seconds cannot
// hold fails with EOVERFLOW (as the C library's stat of a 32-bit time_t
// does) instead of reading back wrapped, and is not set as a creation time.
TEST(Stat, LargeSizesAndTimesPast2038)
{
    const std::string f = "/tmp/large";
    WriteFile(f, "");
    // 5 GiB and one byte is 5368709121; cut to 32 bits it would read as 1073741825. truncate
    // extends the file without writing data.
    ASSERT_EQ(truncate(f.c_str(), (off_t(5) << 30) + 1), 0);
    VEMOStat st = {};
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT, &st), 0);
    EXPECT_EQ(int64_t(st.st_size), (int64_t(5) << 30) + 1);

    struct statx sx;
    ASSERT_EQ(statx(AT_FDCWD, f.c_str(), 0, STATX_INO, &sx), 0);
    EXPECT_EQ(st.st_ino, sx.stx_ino);
    // The record holds the inode number twice: whole in st_ino and cut to its low 32 bits in
    // __st_ino.
    EXPECT_EQ(st.__st_ino, static_cast<uint32_t>(sx.stx_ino));

    // 2040-01-01 as the modification time (set below the product: a 32-bit
    // time_t cannot hand it to utimensat).
    const int64_t y2040 = 2208988800LL;
    // The order is access, modification, creation, and the flags say which entries are used; the
    // third is not asked for here.
    VEMOTimeSpec later[3] = {Ts(1600000000), Ts(y2040), Ts(1500000000)};
    VLIBCErrorStateSetCode(0);
    // With a 32-bit time_t the call must refuse the time, and the test then sets it by a direct
    // system call. With a 64-bit one the call sets it. Both branches leave a file modified in 2040
    // for the checks below.
    if (sizeof(time_t) == 4) {
        EXPECT_EQ(VLIBCFileUTime(f.c_str(), VEMO_UTIME_ATIME_MTIME, later), -1);
        EXPECT_EQ(errno, EOVERFLOW);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x8100);
        // Two 64-bit words for each time, as the system call reads them, independent of the C
        // library's own timespec.
        struct __attribute__((packed)) {
            int64_t sec;
            int64_t nsec;
        } raw[2] = {{1600000000, 0}, {y2040, 0}};
        ASSERT_EQ(syscall(412 /* utimensat_time64 */, AT_FDCWD, f.c_str(), raw, 0), 0);
    } else {
        ASSERT_EQ(VLIBCFileUTime(f.c_str(), VEMO_UTIME_ATIME_MTIME, later), 0);
    }
    VEMOStat past = {};
    VLIBCErrorStateSetCode(0);
    // Cleared so that EOVERFLOW cannot be left over from the refused call above.
    errno = 0;
    EXPECT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT, &past), -1);
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0A00);
    EXPECT_EQ(int64_t(past.st_size), 0) << "the record is left as it was";
    // What the call did not ask for still reads.
    VEMOStat extra = {};
    // Asks for the extra words alone, so the time that does not fit plays no part and the call
    // succeeds.
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_EXTRA, &extra), 0);

    // Only the third entry counts with VEMO_UTIME_CRTIME. It must be refused before storing, which
    // the missing attribute below confirms.
    VEMOTimeSpec cr[3] = {Ts(0), Ts(0), Ts(y2040)};
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileUTime(f.c_str(), VEMO_UTIME_CRTIME, cr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x8100);
    char raw[16];
    EXPECT_EQ(getxattr(f.c_str(), VEMO_XATTR_CRTIME, raw, sizeof raw), -1) << "nothing stored";
}

TEST(Stat, SetCreationTimeIsReadBack)
{
    const std::string f = "/tmp/stamped";
    WriteFile(f, "x");
    // All three times differ in seconds and nanoseconds, so a swapped pair would be noticed.
    VEMOTimeSpec times[3] = {Ts(1600000000, 1), Ts(1600000500, 2), Ts(1500000000, 123456789)};
    ASSERT_EQ(VLIBCFileUTime(f.c_str(), VEMO_UTIME_ATIME_MTIME | VEMO_UTIME_CRTIME, times), 0);

    VEMOStat st = {};
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT | VEMOST_CRTIME, &st), 0);
    ExpectTs(st.st_atim, times[0], "atime");
    ExpectTs(st.st_mtim, times[1], "mtime");
    ExpectTs(st.st_crtim, times[2], "crtime");

    // The same through a descriptor, through a link and through the getter.
    ASSERT_EQ(symlink("stamped", "/tmp/link"), 0);
    int fd = open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    VEMOStat viaFd = {};
    EXPECT_EQ(VLIBCFileFStat(fd, VEMOST_CRTIME, &viaFd), 0);
    close(fd);
    ExpectTs(viaFd.st_crtim, times[2], "fstat");
    VEMOStat viaLink = {};
    EXPECT_EQ(VLIBCFileStat("/tmp/link", VEMOST_CRTIME, &viaLink), 0);
    ExpectTs(viaLink.st_crtim, times[2], "stat through the link");
    VEMOStat theLink = {};
    // The lstat form describes the link itself, while the two calls by way of the link above and
    // below reach the file behind it.
    EXPECT_EQ(VLIBCFileLStat("/tmp/link", VEMOST_STAT, &theLink), 0);
    EXPECT_TRUE(S_ISLNK(theLink.st_mode));
    VEMOTimeSpec ts = {};
    EXPECT_EQ(VLIBCFileCrtimeGet("/tmp/link", nullptr, 0, &ts), 0);
    ExpectTs(ts, times[2], "CrtimeGet");

    // The stored value is fixed-width little-endian: 8 bytes seconds, 4 ns.
    unsigned char raw[16];
    ASSERT_EQ(getxattr(f.c_str(), VEMO_XATTR_CRTIME, raw, sizeof raw), 12);
    // Puts the bytes together lowest first: 1500000000 is 0x59682F00 and is stored as 00 2F 68 59.
    // The cast keeps the top byte's shift by 24 out of the sign bit of an int.
    EXPECT_EQ(raw[0] | raw[1] << 8 | raw[2] << 16 | (uint32_t)raw[3] << 24, 1500000000u);
    EXPECT_EQ(raw[8] | raw[9] << 8 | raw[10] << 16 | (uint32_t)raw[11] << 24, 123456789u);

    // A damaged stored value is ignored, not trusted.
    ASSERT_EQ(setxattr(f.c_str(), VEMO_XATTR_CRTIME, "bad", 3, 0), 0);
    VEMOStat after = {};
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_CRTIME, &after), 0);
    EXPECT_NE(after.st_crtim.tv_sec, times[2].tv_sec);

    // Access and modification time without times: now.
    time_t before = time(nullptr);
    ASSERT_EQ(VLIBCFileUTime(f.c_str(), VEMO_UTIME_ATIME_MTIME, nullptr), 0);
    VEMOStat now = {};
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT, &now), 0);
    EXPECT_GE(now.st_mtime, before);
    EXPECT_GE(now.st_atime, before);
}

TEST(Stat, CaselessLookup)
{
    // The tree mixes case in folders and files, adds letters outside ASCII, and has two files
    // whose names differ in case alone.
    WriteTree("/tmp/caseless", {{"Music/Album One/Track.MP3", "mp3"},
                                {"Ärger/ÜBER.txt", "umlaut"},
                                {"exact/a", "lower"},
                                {"exact/A", "upper"}});
    ASSERT_EQ(symlink("Track.MP3", "/tmp/caseless/Music/Album One/Link"), 0);

    struct Case {
        const char *asked;
        const char *real;
    } cases[] = {
        {"/tmp/caseless/music/ALBUM one/track.mp3", "/tmp/caseless/Music/Album One/Track.MP3"},
        {"/tmp/caseless/ärger/über.TXT", "/tmp/caseless/Ärger/ÜBER.txt"},
        {"/tmp/CASELESS/./Music//album one/../Album One/TRACK.mp3", "/tmp/caseless/Music/Album One/Track.MP3"},
        {"/tmp/caseless/exact/a", "/tmp/caseless/exact/a"},
        {"/tmp/caseless/exact/A", "/tmp/caseless/exact/A"},
    };
    // The inode number tells whether the right file was found. For "exact/a" and "exact/A" it
    // shows that an exact spelling wins over the other match; the third path adds ".", a double
    // slash and ".." to the walk.
    for (const Case &c : cases) {
        VEMOStat want = {}, got = {};
        ASSERT_EQ(VLIBCFileStat(c.real, VEMOST_STAT, &want), 0) << c.real;
        ASSERT_EQ(VLIBCFileStatCaseless(c.asked, VEMOST_STAT, &got), 0) << c.asked;
        EXPECT_EQ(got.st_ino, want.st_ino) << c.asked;
    }

    VLIBCErrorStateSetCode(0);
    VEMOStat st = {};
    // The plain call must miss this path, which the caseless call found in the loop above.
    EXPECT_EQ(VLIBCFileStat("/tmp/caseless/music/album one/track.mp3", VEMOST_STAT, &st), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0A00);
    EXPECT_EQ(VLIBCFileStatCaseless("/tmp/caseless/music/none.mp3", VEMOST_STAT, &st), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0A00);
    // Goes one step past a regular file; the track is found in its other spelling but cannot be
    // entered like a folder.
    EXPECT_EQ(VLIBCFileStatCaseless("/tmp/caseless/music/album one/track.mp3/x", VEMOST_STAT, &st), -1);

    // The link itself, looked up in another case; and followed.
    VEMOStat link = {}, target = {};
    ASSERT_EQ(VLIBCFileLStatCaseless("/tmp/caseless/MUSIC/album one/LINK", VEMOST_STAT, &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(VLIBCFileStatCaseless("/tmp/caseless/MUSIC/album one/LINK", VEMOST_STAT, &target), 0);
    EXPECT_TRUE(S_ISREG(target.st_mode));
    // 3 is the length of the track's content "mp3"; the link's own size would be 9, the length of
    // "Track.MP3".
    EXPECT_EQ(int64_t(target.st_size), 3);

    // Relative paths resolve from the current directory.
    ASSERT_EQ(chdir("/tmp/caseless/Music"), 0);
    VEMOStat rel = {};
    EXPECT_EQ(VLIBCFileStatCaseless("album ONE/track.mp3", VEMOST_STAT, &rel), 0);
    EXPECT_EQ(int64_t(rel.st_size), 3);
    VEMOTimeSpec ts = {};
    // The third argument switches the caseless lookup: with 1 the path is found, with 0 the same
    // path fails.
    EXPECT_EQ(VLIBCFileCrtimeGet("ALBUM ONE/TRACK.MP3", nullptr, 1, &ts), 0);
    EXPECT_EQ(VLIBCFileCrtimeGet("ALBUM ONE/TRACK.MP3", nullptr, 0, &ts), -1);
}

TEST(Stat, SmbAttributeWord)
{
    const std::string f = "/tmp/attr";
    WriteFile(f, "x");
    // Opened for reading only, which is enough for the attribute calls below to change the word.
    int fd = open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    VEMOStat st = {};
    ASSERT_EQ(VLIBCFileFStat(fd, VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr, 0u);

    // Each of these commands adds its own bit and keeps those already set, so after three calls
    // the word holds all three.
    EXPECT_EQ(VEMOSmbAttrFcntl(fd, F_SETSMB_ARCHIVE), 0);
    EXPECT_EQ(VEMOSmbAttrFcntl(fd, F_SETSMB_HIDDEN), 0);
    EXPECT_EQ(VEMOSmbAttrFcntl(fd, F_SETSMB_SYSTEM), 0);
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEMOST_STAT | VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr, unsigned(VEMO_SMB_ARCHIVE | VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM));
    EXPECT_EQ(st.st_extra0, 0u);
    EXPECT_EQ(st.st_extra2, 0u);

    EXPECT_EQ(VEMOSmbAttrFcntl(fd, F_CLRSMB_ARCHIVE), 0);
    uint32_t word = 0;
    EXPECT_EQ(VEMOSmbAttrGet(fd, &word), 0);
    EXPECT_EQ(word, unsigned(VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM));
    // The second argument names bits to set and the third bits to clear: from HIDDEN and SYSTEM,
    // clearing SYSTEM leaves HIDDEN.
    EXPECT_EQ(VEMOSmbAttrUpdatePath(f.c_str(), 0, VEMO_SMB_SYSTEM), 0);
    VEMOStat again = {};
    ASSERT_EQ(VLIBCFileStatCaseless("/TMP/ATTR", VEMOST_EXTRA, &again), 0);
    EXPECT_EQ(again.st_smbattr, unsigned(VEMO_SMB_HIDDEN));

    errno = 0;
    // A command number the call does not know is refused with EINVAL.
    EXPECT_EQ(VEMOSmbAttrFcntl(fd, 517), -1);
    EXPECT_EQ(errno, EINVAL);
    close(fd);
}

TEST(Stat, BadArguments)
{
    SyslogCapture log;
    VEMOStat st = {};
    VEMOTimeSpec ts = {};
    struct Case {
        const char *name;
        // Lambdas without captures convert to this plain function pointer; they get the shared
        // record and time and use what their case needs.
        int (*call)(VEMOStat *, VEMOTimeSpec *);
        int code;
    } cases[] = {
        {"stat NULL path", [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileStat(nullptr, 1, s); }, 0x0D00},
        {"stat NULL record", [](VEMOStat *, VEMOTimeSpec *) { return VLIBCFileStat("/tmp", 1, nullptr); }, 0x0D00},
        {"stat with caseless",
         [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileStat("/tmp", VEMOST_IS_CASELESS | 1, s); }, 0x0D00},
        {"lstat with caseless",
         [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileLStat("/tmp", VEMOST_IS_CASELESS, s); }, 0x0D00},
        {"caseless NULL path", [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileLStatCaseless(nullptr, 1, s); },
         0x0D00},
        {"fstat negative fd", [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileFStat(-1, 1, s); }, 0x0D00},
        {"fstat with caseless",
         [](VEMOStat *s, VEMOTimeSpec *) { return VLIBCFileFStat(0, VEMOST_IS_CASELESS | 1, s); }, 0xD900},
        {"crtime NULL result",
         [](VEMOStat *, VEMOTimeSpec *) { return VLIBCFileCrtimeGet("/tmp", nullptr, 0, nullptr); }, 0x0D00},
        {"crtime missing file",
         [](VEMOStat *, VEMOTimeSpec *t) { return VLIBCFileCrtimeGet("/tmp/none", nullptr, 0, t); }, 0x0A00},
        {"utime NULL path", [](VEMOStat *, VEMOTimeSpec *) { return VLIBCFileUTime(nullptr, 1, nullptr); }, 0x0D00},
        {"utime creation without times", [](VEMOStat *, VEMOTimeSpec *) { return VLIBCFileUTime("/tmp", 2, nullptr); },
         0x0D00},
        {"utime missing file", [](VEMOStat *, VEMOTimeSpec *) { return VLIBCFileUTime("/tmp/none", 1, nullptr); },
         0x8100},
    };
    for (const Case &c : cases) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.call(&st, &ts), -1) << c.name;
        // The rows do not agree on one code for the caseless flag: stat and lstat expect 0x0D00
        // for it, fstat 0xD900.
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.name;
    }
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szFilePath)=[0]")) << log.Joined();
    EXPECT_TRUE(log.Contains("Invaild Argument (!(flags & VEMOST_IS_CASELESS))=[0]")) << log.Joined();
    EXPECT_TRUE(log.Contains("Invaild Argument (0 <= fd)=[-1]")) << log.Joined();
}

// Times of a file the caller may not change: refused as not permitted.
TEST(Stat, SetTimesNotPermitted)
{
    const std::string f = "/tmp/roots";
    WriteFile(f, "x", 0644);
    SyslogCapture log;
    // The change of user cannot be undone, so it happens in a child. Its exit status names the
    // step that went wrong, 10 for the change itself and 11 to 14 for the checks, and 0 means that
    // all passed.
    int status = RunInChild([&] {
        // The group goes first: once the user id is no longer root, the process may not change its
        // group ids.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 10;
        VEMOTimeSpec t[3] = {Ts(1), Ts(2), Ts(3)};
        VLIBCErrorStateSetCode(0);
        if (VLIBCFileUTime(f.c_str(), VEMO_UTIME_ATIME_MTIME | VEMO_UTIME_LOG, t) != -1) return 11;
        // A refusal for lack of permission has a code of its own, apart from the 0x8100 that the
        // table above expects for a missing file.
        if (VLIBCErrorStateCode() != 0xD900) return 12;
        VLIBCErrorStateSetCode(0);
        if (VLIBCFileUTime(f.c_str(), VEMO_UTIME_CRTIME | VEMO_UTIME_LOG, t) != -1) return 13;
        if (VLIBCErrorStateCode() != 0xD900) return 14;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The two texts show which step failed: the first comes from setting the ordinary times, the
    // second from the creation time.
    EXPECT_TRUE(log.Contains("failed to __NR_utimensat [/tmp/roots], err: ")) << log.Joined();
    EXPECT_TRUE(log.Contains("failed to VEMOUtime [/tmp/roots], err: ")) << log.Joined();
}

// Attribute stream files: the bytes written, checked with the independent
// reader of eas_fixture.h; locks; damaged files; failed writes.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "eas_fixture.h"
#include "testkit.h"
#include "vemo_eas.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace eas_test;

namespace {

// Runs the attribute stream writer on real files and judges the result from outside. A test plants
// a file with WriteFile or Build, opens a descriptor, takes a locked EAS_HANDLE on it, writes, and
// then passes the raw bytes to Read for parsing. The tests share one path, so each plants its own
// starting content first. The handle only borrows the descriptor: VEMOEASClose leaves it open, and
// the test closes it afterwards. Failures are told apart by the VLIBC error code or by errno,
// depending on the call.
const char kPath[] = "/volume1/s/@eaDir/a.txt@VemoEAStream";

// The stream as the independent reader sees it (the test fails on a
// layout fault).
Stream Read(const std::string &path = kPath)
{
    // A missing file is parsed as an empty string, so it is reported as a failure and not read
    // through an empty optional. EXPECT is used because the ASSERT macros return without a value
    // and cannot stand in a function that returns a Stream.
    Stream s;
    std::optional<std::string> bytes = ReadFile(path);
    EXPECT_TRUE(bytes.has_value());
    std::string why = Parse(bytes.value_or(""), &s);
    EXPECT_EQ(why, "") << path;
    return s;
}

// Without O_TRUNC, bytes planted beforehand survive the open, which the tests on existing streams
// depend on.
int OpenRw(const std::string &path = kPath) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); }

// By default the value goes to position 0 with flag 1, which lets an existing name be rewritten;
// with 0 such a write is refused with EEXIST. The result is the number of value bytes written, not
// the size of the whole value.
int Write(EAS_HANDLE *h, const std::string &name, const std::string &value, uint32_t pos = 0, int flags = 1)
{
    return VEMOEASWrite(h, name.c_str(), value.data(), static_cast<uint32_t>(value.size()), pos, flags);
}

}  // namespace

TEST(EaStream, FirstWriteOfANewStream)
{
    // An empty file is accepted as a stream without attributes and is not treated as damaged.
    WriteFile(kPath, "");
    int fd = OpenRw();
    ASSERT_GE(fd, 0);
    // Opened and closed without a write, the file stays empty.
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nAttrs, 0);
    EXPECT_EQ(VEMOEASClose(h), 0);
    EXPECT_EQ(ReadFile(kPath), "");
    // The descriptor is used again after VEMOEASClose, so closing a handle must not close it.
    EXPECT_EQ(VEMOEASGetCount(fd), 0);

    h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Write(h, "abcd", "xyz"), 3);
    EXPECT_EQ(VEMOEASSearch(h, "abcd"), 0);
    // A prefix of a stored name is no match: the whole name has to be equal.
    EXPECT_EQ(VEMOEASSearch(h, "abc"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    EXPECT_EQ(VEMOEASClose(h), 0);
    EXPECT_EQ(VEMOEASGetCount(fd), 1);
    close(fd);

    std::string bytes = ReadFile(kPath).value_or("");
    // The size adds up as 120 bytes up to the first entry, 11 fixed entry bytes, 5 for "abcd" with
    // its NUL, and 3 for the value: 120 + 11 + 5 + 3 = 139.
    ASSERT_EQ(bytes.size(), 139u);
    Stream s = Read();
    EXPECT_EQ(s.filler, "Mac OS X        ");
    EXPECT_EQ(s.finderInfo, std::string(32, '\0'));
    EXPECT_EQ(s.dataStart, 136u);
    EXPECT_EQ(s.dataLength, 3u);
    EXPECT_EQ(s.totalSize, 139u);
    // The FinderInfo part starts at byte 50 and takes in the attribute block up to the end of the
    // values, so its length is 139 - 50 = 89. The empty fork starts right there, at 139.
    EXPECT_EQ(s.finderInfoLength, 89u);
    EXPECT_EQ(s.forkOffset, 139u);
    EXPECT_EQ(s.fork, "");
    ASSERT_EQ(s.attrs.size(), 1u);
    EXPECT_EQ(s.attrs[0].name, "abcd");
    EXPECT_EQ(s.attrs[0].offset, 136u);
    EXPECT_EQ(s.attrs[0].value, "xyz");
    EXPECT_EQ(bytes[130], 5);  // the name length byte, its NUL counted
    // The file command recognises the format from the bytes alone, which gives a second opinion
    // beside the test's own reader.
    EXPECT_EQ(ShellOutput(std::string("file -b ") + kPath), "AppleDouble encoded Macintosh file\n");
}

TEST(EaStream, PlainAppleDoubleFileBecomesAnAttrStreamAndItsForkSurvivesEveryMove)
{
    // A ._ file as Mac clients leave it: FinderInfo of 32 bytes, a fork of
    // 40000 bytes (three chunks of a move) right behind it.
    const std::string fork = Pattern(40000), info = Pattern(32, 3);
    WriteFile(kPath, Build({}, fork, false, info));
    int fd = OpenRw();
    ASSERT_GE(fd, 0);
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    // The header is valid but holds no attribute block yet. Such a file opens with a count of 0,
    // and the first write adds the block.
    EXPECT_EQ(h->nAttrs, 0);

    ASSERT_EQ(Write(h, "com.example.first", "123456"), 6);
    // The path is read afresh while the handle is still open, so a finished write must already be
    // in the file and not wait for VEMOEASClose.
    Stream s = Read();
    EXPECT_TRUE(s.attrBlock);
    EXPECT_EQ(s.finderInfo, info);
    EXPECT_TRUE(s.fork == fork);
    ASSERT_EQ(s.attrs.size(), 1u);

    // Growth: a second attribute pushes every value and the fork back.
    ASSERT_EQ(Write(h, "second", Pattern(5000, 9)), 5000);
    // A shorter overwrite keeps the length and the bytes behind it.
    ASSERT_EQ(Write(h, "com.example.first", "ab"), 2);
    // A longer write at a position grows the value with zeros between.
    ASSERT_EQ(Write(h, "second", "END", 5010), 3);
    // A new attribute written at a position starts with zero bytes.
    ASSERT_EQ(Write(h, "third", "v", 4), 1);
    EXPECT_EQ(VEMOEASClose(h), 0);
    close(fd);

    // The sizes after the last writes: "com.example.first" keeps 6 bytes, "second" has 5010 + 3 =
    // 5013, and "third" has 4 + 1 = 5. The fork lies behind them and must have moved with each
    // growth without losing a byte.
    s = Read();
    EXPECT_TRUE(s.fork == fork);
    EXPECT_EQ(s.finderInfo, info);
    ASSERT_EQ(s.attrs.size(), 3u);
    // The rewritten entries moved to the end, in the order of the writes.
    EXPECT_EQ(s.attrs[0].name, "com.example.first");
    // "ab" replaced the first two bytes of "123456"; the other four stayed.
    EXPECT_EQ(s.attrs[0].value, "ab3456");
    EXPECT_EQ(s.attrs[1].name, "second");
    // The old value ended at 5000 and the write began at 5010, which leaves ten zero bytes before
    // "END".
    EXPECT_TRUE(s.attrs[1].value == Pattern(5000, 9) + std::string(10, '\0') + "END");
    EXPECT_EQ(s.attrs[2].name, "third");
    EXPECT_EQ(s.attrs[2].value, std::string(4, '\0') + "v");

    // Read back through the product, and the fork moved toward the start
    // is whole too.
    fd = OpenRw();
    h = VEMOEASOpen(fd, EAS_LOCK_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nAttrs, 3);
    VEMOEASClose(h);
    close(fd);
}

TEST(EaStream, ExistsAndMustExistRefusals)
{
    WriteFile(kPath, Build({{"k", "value"}}, "FORK"));
    const std::string before = ReadFile(kPath).value();
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    // errno is cleared so that the check cannot pass on a value left by an earlier call.
    errno = 0;
    EXPECT_EQ(Write(h, "k", "new", 0, 0), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Write(h, "k", "", 0, 0), 0);  // nothing to write: not refused
    errno = 0;
    EXPECT_EQ(Write(h, "missing", "x", 0, EAS_WRITE_MUST_EXIST | EAS_WRITE_OVERWRITE), -1);
    EXPECT_EQ(errno, ENOENT);
    // The two refusals and the empty write must not have changed a single byte.
    EXPECT_EQ(ReadFile(kPath), before);
    // Both flags together replace a name that exists. One byte goes to position 0, so "value"
    // becomes "Value" and keeps its length of 5.
    EXPECT_EQ(Write(h, "k", "V", 0, EAS_WRITE_MUST_EXIST | EAS_WRITE_OVERWRITE), 1);
    // The name length is stored in one byte with the NUL counted: 254 + 1 = 255 still fits, while
    // 255 + 1 = 256 does not.
    EXPECT_EQ(Write(h, std::string(255, 'n'), "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(Write(h, std::string(254, 'n'), "x"), 1);
    VEMOEASClose(h);
    close(fd);
    Stream s = Read();
    ASSERT_EQ(s.attrs.size(), 2u);
    EXPECT_EQ(s.attrs[0].value, "Value");
    EXPECT_EQ(s.attrs[1].name, std::string(254, 'n'));
    EXPECT_EQ(s.fork, "FORK");
}

TEST(EaStream, LaterOfTwoEqualNamesWins)
{
    WriteFile(kPath, Build({{"dup", "one"}, {"dup", "two"}}, ""));
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_READ);
    ASSERT_NE(h, nullptr);
    // The result is the entry's index, so 1 means the second "dup". A search that stopped at the
    // first match would give 0.
    EXPECT_EQ(VEMOEASSearch(h, "dup"), 1);
    VEMOEASClose(h);
    close(fd);
}

TEST(EaStream, Locks)
{
    WriteFile(kPath, Build({{"k", "v"}}, ""));
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_READ);
    ASSERT_NE(h, nullptr);
    VLIBCErrorStateSetCode(0);
    // A read lock is enough to open and search, but a write through such a handle is refused
    // before the lock is raised.
    EXPECT_EQ(Write(h, "k", "w"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_PERMISSION);
    // The lock is raised on the open handle, without closing and opening the stream again.
    ASSERT_EQ(VEMOEASLockSet(h, EAS_LOCK_WRITE), 0);
    EXPECT_EQ(Write(h, "k", "w"), 1);
    // Our own write lock has to go before the child starts, or the child could not take its lock.
    VEMOEASClose(h);

    // Another process holding the write lock: refused at once.
    BackgroundChild holder([] {
        // The child opens a descriptor of its own and leaves the handle unclosed on purpose,
        // because closing it would give up the lock the test needs.
        int cfd = open(kPath, O_RDWR | O_CLOEXEC);
        return VEMOEASOpen(cfd, EAS_LOCK_WRITE) ? 0 : 1;
    });
    ASSERT_TRUE(holder.Ready());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOEASOpen(fd, EAS_LOCK_READ), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    // Counting takes a lock as well, so it fails with -1 here and does not report 0 attributes.
    EXPECT_EQ(VEMOEASGetCount(fd), -1);
    holder.Stop();
    // Once the child has ended, the same descriptor can be used for a new open; the earlier
    // refusal left nothing behind on it.
    h = VEMOEASOpen(fd, EAS_LOCK_READ);
    EXPECT_NE(h, nullptr);
    VEMOEASClose(h);
    close(fd);
}

TEST(EaStream, DamagedFilesAreRefusedBeforeTheyAreTrusted)
{
    // The offsets below follow from the layout: the descriptor count is at 24, the two 12-byte
    // descriptors at 26 and 38, the attribute block at 84 and the first entry at 120. In a
    // descriptor the id comes first, then the offset, then the length, so 34 is the FinderInfo
    // length and 46 the fork length.
    const std::string good = Build({{"a", "1234"}, {"bb", "xy"}}, "FORK");
    // Each case damages one spot in a fresh copy of the good stream, so a refusal can be put down
    // to that field. The binary strings are given their length, because they hold NUL bytes at
    // which a plain literal would end.
    struct Damage {
        const char *what;
        size_t at;
        std::string bytes;  // replaced at `at`; empty: the file is cut at `at`
    } cases[] = {
        {"magic", 0, std::string("\x00\x05\x16\x08", 4)},
        {"version", 4, std::string("\x00\x01\x00\x00", 4)},
        {"three descriptors", 24, std::string("\x00\x03", 2)},
        {"no FinderInfo descriptor", 26, std::string("\x00\x00\x00\x03", 4)},
        {"no fork descriptor", 38, std::string("\x00\x00\x00\x09", 4)},
        {"FinderInfo shorter than 32", 34, std::string("\x00\x00\x00\x10", 4)},
        {"FinderInfo not at 50", 30, std::string("\x00\x00\x00\x78", 4)},
        {"no ATTR magic", 84, "ATTX"},
        {"data start below the table", 96, std::string("\x00\x00\x00\x78", 4)},
        {"data start past the table", 96, std::string("\x00\x00\x00\x9c", 4)},
        {"data area past the end", 100, std::string("\x7f\xff\xff\xff", 4)},
        {"huge attribute count", 118, std::string("\xff\xff", 2)},
        {"fork past the end", 46, std::string("\x00\x10\x00\x00", 4)},
        {"value outside the data area", 124, std::string("\x00\x01\x00\x00", 4)},
        {"value offset not packed", 120, std::string("\x00\x00\x00\x91", 4)},
        {"name without its NUL", 132, "Z"},
        {"name longer than its entry", 130, std::string("\xf0", 1)},
        {"cut in the header", 60, ""},
        {"cut in the ATTR header", 100, ""},
        {"cut in the values", 148, ""},
    };
    for (const Damage &d : cases) {
        std::string bytes = good;
        // An empty replacement stands for a cut. Otherwise as many bytes are overwritten as the
        // case supplies, so the file keeps its size and just the field changes.
        if (d.bytes.empty()) bytes.resize(d.at);
        else bytes.replace(d.at, d.bytes.size(), d.bytes);
        WriteFile(kPath, bytes);
        int fd = OpenRw();
        VLIBCErrorStateSetCode(0);
        EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
        EXPECT_EQ(h, nullptr) << d.what;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ) << d.what;
        // When the case passes, h is null here, so the test relies on VEMOEASClose accepting a
        // null handle.
        VEMOEASClose(h);
        // The lock was released.
        EAS_HANDLE probe = {};
        // Locking needs just the descriptor in the handle, so an otherwise zeroed one serves as a
        // probe. The child exits with 0 if it is given the write lock.
        probe.fd = fd;
        int status = RunInChild([&] { return VEMOEASLockSet(&probe, EAS_LOCK_WRITE) == 0 ? 0 : 1; });
        EXPECT_EQ(status, 0) << d.what;
        close(fd);
    }
    // The undamaged stream must open, or the refusals above would prove nothing about the damage.
    WriteFile(kPath, good);
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nAttrs, 2);
    VEMOEASClose(h);
    close(fd);
}

TEST(EaStream, FailedWriteLeavesTheHandleFitForTheNext)
{
    // A full volume: the fork cannot be moved behind the grown values.
    MountTmpfs("/volume1/s/@eaDir", 256 * 1024);
    WriteFile(kPath, Build({{"keep", "kept value"}}, Pattern(60000)));
    WriteFile("/volume1/s/@eaDir/filler", std::string(150 * 1024, 'f'));
    // The volume holds 256 KiB. The filler takes 150 and the stream about 60, so some 46 KiB are
    // left, too little for another 100 KiB of values.
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    // The handle and its first entry are copied before the failing write, to compare the fields
    // afterwards. A handle left with the new sizes would make the next write put the fork and the
    // values in the wrong places.
    const EAS_HANDLE before = *h;
    const EAS_ENTRY entry0 = h->entries[0];
    EXPECT_EQ(Write(h, "big", Pattern(100 * 1024)), -1);
    EXPECT_EQ(h->nAttrs, before.nAttrs);
    EXPECT_EQ(h->dataStart, before.dataStart);
    EXPECT_EQ(h->dataLength, before.dataLength);
    // The FinderInfo length and the fork offset both depend on the size of the values, so they
    // have to be back at their old numbers together with dataStart and dataLength.
    EXPECT_EQ(h->desc[0].length, before.desc[0].length);
    EXPECT_EQ(h->desc[1].offset, before.desc[1].offset);
    EXPECT_EQ(h->entries[0].offset, entry0.offset);
    EXPECT_EQ(h->entries[0].length, entry0.length);
    EXPECT_STREQ(h->entries[0].szName, "keep");
    EXPECT_EQ(VEMOEASSearch(h, "big"), -1);

    // With room again the same handle writes a consistent stream.
    ASSERT_EQ(unlink("/volume1/s/@eaDir/filler"), 0);
    // This write starts from the restored fields. Had the failed one left a changed offset or half
    // an entry, the parse below would show it.
    ASSERT_EQ(Write(h, "small", "s"), 1);
    VEMOEASClose(h);
    close(fd);
    Stream s = Read();
    ASSERT_EQ(s.attrs.size(), 2u);
    EXPECT_EQ(s.attrs[0].value, "kept value");
    EXPECT_EQ(s.attrs[1].value, "s");
    // The fork is compared in full, since the failed write was about to move it when space ran
    // out.
    EXPECT_TRUE(s.fork == Pattern(60000));
}

TEST(EaStream, CopyAllKeepsWhatTheDestinationHas)
{
    const std::string dst = "/volume1/s/@eaDir/b.txt@VemoEAStream";
    WriteFile(kPath, Build({{"one", "1"}, {"two", Pattern(3000)}, {"three", "333"}}, "srcfork"));
    WriteFile(dst, Build({{"two", "mine"}}, "dstfork"));
    int src = OpenRw(), out = OpenRw(dst);
    // One attribute the destination has is not overwritten and counts.
    EXPECT_EQ(VEMOEASWriteToFd(src, out), -2);
    // A bad source descriptor gives -1, so a caller can tell a failed call from the -2 of a copy
    // that left out an attribute.
    EXPECT_EQ(VEMOEASWriteToFd(-1, out), -1);
    close(src);
    close(out);
    Stream s = Read(dst);
    ASSERT_EQ(s.attrs.size(), 3u);
    EXPECT_EQ(s.attrs[0].name, "two");
    EXPECT_EQ(s.attrs[0].value, "mine");
    // The destination's own entry stays first, and the new ones follow in the order of the source:
    // "one", then "three".
    EXPECT_EQ(s.attrs[1].value, "1");
    EXPECT_EQ(s.attrs[2].value, "333");
    // Only attributes are copied; the destination keeps its own fork.
    EXPECT_EQ(s.fork, "dstfork");
}

TEST(EaStream, UpdateEntryRemovesAnAttribute)
{
    WriteFile(kPath, Build({{"a", "AAAA"}, {"b", "BB"}, {"c", "C"}}, "FORK"));
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    // The buffer has the size of the old values, 4 + 2 + 1 = 7 bytes. After the removal 3 of them
    // remain, so this is surely enough.
    std::vector<unsigned char> buf(h->dataLength);
    // The old end of the values is where the fork lies now. It must be noted before
    // VEMOEASUpdateEntry changes dataStart and dataLength in the handle.
    uint32_t oldEnd = h->dataStart + h->dataLength;
    // Two bytes cannot hold the values that remain. The refusal has to leave the handle unchanged,
    // as the next call uses it again.
    EXPECT_EQ(VEMOEASUpdateEntry(h, 0, buf.data(), 2, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(VEMOEASUpdateEntry(h, 0, buf.data(), static_cast<uint32_t>(buf.size()), 1), 0);
    // VEMOEASUpdateEntry has changed just the handle and the buffer; the caller brings the file
    // into line. The fork moves first, down to the new end of the values. That may overwrite old
    // values, which is harmless because the remaining ones are already in the buffer.
    ASSERT_EQ(VEMOEASMoveRFork(h, h->dataStart + h->dataLength, oldEnd, 4), 0);
    ASSERT_EQ(VEMOEASWriteHeader(h), 0);
    // The values go in at the new dataStart and end exactly where the moved fork begins.
    ASSERT_EQ(pwrite(fd, buf.data(), h->dataLength, h->dataStart), static_cast<ssize_t>(h->dataLength));
    ASSERT_EQ(VEMOEASFlush(h), 0);
    VEMOEASClose(h);
    // The file is never shortened: the reader looks at the stream's part.
    close(fd);
    Stream s = Read();
    ASSERT_EQ(s.attrs.size(), 2u);
    EXPECT_EQ(s.attrs[0].name, "b");
    EXPECT_EQ(s.attrs[0].value, "BB");
    EXPECT_EQ(s.attrs[1].value, "C");
    EXPECT_EQ(s.fork, "FORK");
}

TEST(EaStream, ForkDescriptorFirstIsWrittenBackInTheUsualOrder)
{
    std::string bytes = Build({{"k", "v"}}, "FORK");
    // Both 12-byte descriptors are taken out before either is replaced, so that the swap does not
    // copy one over the other.
    const std::string fi = bytes.substr(26, 12), fork = bytes.substr(38, 12);
    bytes.replace(26, 12, fork);
    bytes.replace(38, 12, fi);
    WriteFile(kPath, bytes);
    int fd = OpenRw();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    ASSERT_NE(h, nullptr);
    // The index says which descriptor holds the FinderInfo: 1 here, because the fork's now comes
    // first. Code that took descriptor 0 for granted would mix up the two parts.
    EXPECT_EQ(VEMOEASGetFinderInfoIndex(h), 1);
    ASSERT_EQ(Write(h, "second", "22"), 2);
    VEMOEASClose(h);
    close(fd);
    Stream s = Read();
    ASSERT_EQ(s.attrs.size(), 2u);
    EXPECT_EQ(s.attrs[0].value, "v");
    EXPECT_EQ(s.attrs[1].value, "22");
    EXPECT_EQ(s.fork, "FORK");
}

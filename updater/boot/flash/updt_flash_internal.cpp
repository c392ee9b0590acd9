// Helpers shared by the flash installers, the flash table and the progress
// counters.
#include "updater/boot/flash/updt_flash_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/byte_range.h"
#include "private/vemo_io.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

extern "C" {

// Holds the flash table and the steps that planning, writing and checking the partitions share.
// Image and dump paths are built from gszPatchDir at each call, so a path follows its current
// value. CheckPatchImage admits an image into a plan, EachImageChunk later feeds that image piece
// by piece to a callback and keeps the progress going, and WriteFisEntry records a partition's new
// geometry. For moves, Occupancy collects what each partition holds and where it goes, and
// SafeOrder turns that into an order of steps.
const PATCHINFO gUPDTFlashTable[UPDT_FLASH_ROWS] = {
    {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
    {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
    {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
};
}

namespace vemo::flash {

std::string PatchFile(const char *file)
{
    // With no patch directory the bare name is relative to the current directory, which
    // CheckPatchImage matches by passing "." to the checksum check.
    if (!gszPatchDir[0]) return file;
    return vemo::updt::PathIn(gszPatchDir, file);
}

std::string DumpDir() { return PatchFile(UPDT_FLASH_BACKUP_DIR); }

std::string DumpPath(const char *recordName)
{
    return vemo::updt::PathIn(DumpDir(), std::string(UPDT_FLASH_DUMP_PREFIX) + recordName);
}

std::string RecordName(const VEMOMTDFISRecord &rec)
{
    // A name that fills the whole field has no terminating zero, so the length is bounded by the
    // field.
    return std::string(rec.name, strnlen(rec.name, sizeof rec.name));
}

PatchImage CheckPatchImage(const char *logName, const char *file, uint32_t *pLength)
{
    std::string path = PatchFile(file);
    struct stat st;
    // Only ENOENT counts as absent, which the planner accepts as "nothing to write". After any
    // other lstat error the open below decides.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return PatchImage::kAbsent;
    // Opened as it is: a link in its place would write whatever it names.
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_NONBLOCK keeps the open from waiting on a FIFO, so the type test on the descriptor gets to
    // refuse it.
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): [%s] of the patch is no regular file: it is not written", logName, __LINE__,
                     path.c_str());
        return PatchImage::kBad;
    }
    // The length is handed on as 32 bits, so a larger file would be cut to a wrong, smaller size.
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): [%s] of the patch has %lld bytes: it is not written", logName, __LINE__,
                     path.c_str(), static_cast<long long>(st.st_size));
        return PatchImage::kBad;
    }
    int listed = 0;
    int rc = VEMOChecksumVerifyFile(gszPatchDir[0] ? gszPatchDir : ".", file, &listed);
    // VEMO_CKSUM_OK alone does not prove a matching line: `listed` can still be 0, which is
    // handled below.
    if (rc != VEMO_CKSUM_OK) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): [%s] does not match the patch's %s (0x%04X): it is not written", logName,
                     __LINE__, path.c_str(), VEMO_CHECKSUM_FILE, rc);
        return PatchImage::kBad;
    }
    // A patch that carries a list vouches for each image it writes.
    struct stat list;
    std::string listPath = PatchFile(VEMO_CHECKSUM_FILE);
    if (!listed && lstat(listPath.c_str(), &list) == 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): [%s] has no line in the patch's %s: it is not written", logName, __LINE__,
                     path.c_str(), VEMO_CHECKSUM_FILE);
        return PatchImage::kBad;
    }
    *pLength = static_cast<uint32_t>(st.st_size);
    // A patch without any list also gets here, with only the file's type and length checked.
    // *pLength is set on this path alone.
    return PatchImage::kGood;
}

const char *FisDevice() { return gszDevMtdPartition[0] ? gszDevMtdPartition : UPDT_FLASH_FIS_DEVICE; }

int Dump(const char *logName, const char *device, const std::string &path, vemo::SourcePos pos)
{
    std::vector<std::string> dd = {"/bin/dd", std::string("if=") + device, "of=" + path, kDumpBlockSize};
    VEMO_LOG_RAW(LOG_ERR, "%s(%d): command=[%s]", logName, pos.line, vemo::CommandText(dd).c_str());
    return vemo::updt::Run(dd);
}

vemo::UniqueFd OpenLogged(const char *logName, const char *path, int flags, vemo::SourcePos pos)
{
    vemo::UniqueFd fd(open(path, flags | O_CLOEXEC));
    if (!fd.valid()) {
        // Saved first, because the logging may change errno.
        int e = errno;
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", pos.file, pos.line, logName, path, e, strerror(e));
        VEMO_SET_ERR(VLIBERR_OPEN);
    }
    return fd;
}

void WriteProgress(const UpdtProgress &progress)
{
    // Multiplied before dividing, else the integer quotient would stay 0 until the end: 3 of 8 MiB
    // give 3 * 40 / 8 = 15, so progress 75. The cap below holds it at 100 if more bytes are
    // counted than planned.
    uint64_t part = progress.ullAllBytes ? progress.ullDoneBytes * 40 / progress.ullAllBytes : 0;
    UPDTSetProgress(UPDT_STAGE_PATCH, 60 + static_cast<int>(std::min<uint64_t>(part, 40)));
}

int EachImageChunk(const char *logName, int in, const char *szImage, size_t cbCount, size_t cbChunk,
                   UpdtProgress *pProgress, const std::function<bool(const char *, size_t, uint64_t)> &use,
                   vemo::SourcePos pos)
{
    std::vector<char> buf(cbChunk);
    uint64_t done = 0;
    while (done < cbCount) {
        // The last chunk is cut to what is left: 40000 bytes in chunks of 16384 are read as 16384,
        // 16384 and 7232.
        size_t want = static_cast<size_t>(std::min<uint64_t>(cbChunk, cbCount - done));
        // Reaching the end of a file sets no errno, so without this the "only N bytes" message
        // could show a stale error.
        errno = 0;
        ssize_t n = vemo::ReadFull(in, buf.data(), want);
        // An early end of the file is no success: the comparison after the loop turns it into -1.
        if (n == 0) break;
        if (n < 0) {
            int e = errno;
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", pos.file, pos.line, logName, szImage, e,
                         strerror(e));
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        // Chunks are used as they arrive, so when a later one fails or is missing, the earlier
        // ones have already been processed.
        if (!use(buf.data(), static_cast<size_t>(n), done)) return -1;
        done += static_cast<uint64_t>(n);
        if (pProgress) {
            pProgress->ullDoneBytes += static_cast<uint64_t>(n);
            WriteProgress(*pProgress);
        }
    }
    // Fewer bytes than planned leave the partition without its image.
    if (done != cbCount) {
        int e = errno;
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", pos.file,
                     pos.line, logName, szImage, static_cast<long long>(done), static_cast<long long>(cbCount), e,
                     strerror(e));
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    return 0;
}

bool Overlaps(const Range &a, const Range &b)
{
    return vemo::platform::RangesOverlap(a.start, a.size, b.start, b.size);
}

Range RecordRange(const VEMOMTDFISRecord &rec)
{
    return Range{VEMOMTDFISValue(rec.flash_base), VEMOMTDFISValue(rec.size)};
}

void Occupancy::Add(std::vector<Range> now, Range to, bool move)
{
    // The three lists grow together, and one index means the same partition in each of them.
    occupied.push_back(std::move(now));
    target.push_back(to);
    pending.push_back(move);
}

void Occupancy::AddUnplanned(const VEMOMTDFISRecord *pRecords, int nRecords, const std::vector<bool> &planned)
{
    for (int i = 0; i < nRecords; i++) {
        if (planned[i]) continue;
        Range old = RecordRange(pRecords[i]);
        // Its present range is also its target and it is not pending, so it only blocks others.
        // Since the caller adds the plan rows first, the indexes that Order() returns are row
        // numbers.
        Add({old}, old, false);
    }
}

bool WriteFisEntry(const char *logName, const std::string &name, const Range &range, uint32_t datalen,
                   vemo::SourcePos pos)
{
    VEMOMTDFISEntry entry = {};
    snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    entry.flash_base = range.start;
    entry.size = range.size;
    entry.data_length = datalen;
    if (VEMOMTDModifyFISEntry(FisDevice(), &entry) == 0) return true;
    VEMO_LOG_RAW(LOG_ERR, "%s:%d %s: VEMOMTDModifyFISEntry() fail", pos.file, pos.line, logName);
    return false;
}

std::vector<int> SafeOrder(std::vector<std::vector<Range>> occupied, const std::vector<Range> &target,
                           std::vector<bool> pending)
{
    std::vector<int> order;
    size_t n = target.size();
    // Each round settles one partition and scans again from the start, as a move may have freed
    // the place of an earlier row. Example: row 0 grows from [0,2) to [0,3) and row 1 shifts from
    // [2,4) to [3,5). Row 0 is blocked by row 1, so row 1 goes first and the order is 1, 0.
    for (;;) {
        int pick = -1, first = -1;
        for (size_t i = 0; i < n && pick < 0; i++) {
            if (!pending[i]) continue;
            if (first < 0) first = static_cast<int>(i);
            bool free = true;
            for (size_t j = 0; j < n && free; j++) {
                // A partition may overlap its own old place, as when it grows or shifts by one
                // block.
                if (j == i) continue;
                for (const Range &r : occupied[j]) free = free && !Overlaps(target[i], r);
            }
            if (free) pick = static_cast<int>(i);
        }
        if (first < 0) break;
        // Two rows that swap places block each other. Taking the first pending one still lists
        // every row and ends the loop, but that step does overlap another partition.
        if (pick < 0) pick = first;
        order.push_back(pick);
        pending[pick] = false;
        // From here on only the new place counts, which frees the old one for the rows still
        // waiting.
        occupied[pick] = {target[pick]};
    }
    return order;
}

}  // namespace vemo::flash

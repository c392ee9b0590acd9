// Helpers shared by the flash installers: paths in the patch directory and
// its backup folder, the dumps of partitions, the write progress, and the
// order in which partitions can take their new places without overlapping.
#ifndef VEMO_UPDATER_UPDT_FLASH_INTERNAL_H
#define VEMO_UPDATER_UPDT_FLASH_INTERNAL_H

#include <stdint.h>
#include <syslog.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "private/vemo_keyfile.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/flash/updt_flash.h"

// The public function of a source file names itself with __func__ (its
// helpers take that name as `logName`); its log lines of the forms
// "function(line): text" and "file:line(function) text" are written with
// VEMO_LOG_RAW.

namespace vemo::flash {

// Chunk sizes of the writes and the verification, and the block size of the
// dumps and of the restore.
constexpr size_t kCopyChunk = 16384;
constexpr size_t kVerifyChunk = 8192;
constexpr char kDumpBlockSize[] = "bs=16384";
constexpr char kRestoreBlockSize[] = "bs=131072";
constexpr int kTries = 3;

// gszPatchDir/file (the file alone while no patch directory is known).
std::string PatchFile(const char *file);

// The folder of the partitions' dumps, gszPatchDir/b@ckup (the USB
// installer's backup folder of boot images lies on the volume instead), and
// the dump of a FIS record in it ("mtd_" and the record's name).
std::string DumpDir();
std::string DumpPath(const char *recordName);

// The record's name, at most 16 characters.
std::string RecordName(const VEMOMTDFISRecord &rec);

// What the patch directory holds of a row's image file.
enum class PatchImage {
    kAbsent,  // no such name in the patch directory
    kGood,    // an image to write
    kBad      // something that must not be written (logged)
};

// Checks the image `file` of the patch directory before any partition is
// touched: a regular file (a link is not followed), neither empty nor of
// 4 GiB or more, and, where the patch's checksum.vemo has a line for it,
// matching that line. *pLength gets its length. Logs a bad image as a line
// of `logName`.
PatchImage CheckPatchImage(const char *logName, const char *file, uint32_t *pLength);

// The FIS directory device: gszDevMtdPartition, else "/dev/mtd5".
const char *FisDevice();

// Copies the whole device into `path` with /bin/dd (block size 16384);
// logs the command as a line of `logName`. The exit status of dd.
int Dump(const char *logName, const char *device, const std::string &path, vemo::SourcePos pos);

// Opens an image or a partition for the copy or the verification; on a
// failure logs "open [path] error" as a line of `logName` and sets 0x0900.
vemo::UniqueFd OpenLogged(const char *logName, const char *path, int flags, vemo::SourcePos pos);

// Progress P 60 + done x 40 / all (P 60 while nothing is to be written).
void WriteProgress(const UpdtProgress &progress);

// Reads the first cbCount bytes of the image open on `in` in chunks of
// cbChunk and hands each to use(data, length, offset), which logs its own
// failure and answers false; each chunk used adds to the progress. A read
// error ("read file [image] error") or an image shorter than cbCount ("read
// file [image] only N bytes, M bytes needed") is logged as a line of
// `logName` at `pos` and sets 0x0A00. 0, or -1.
int EachImageChunk(const char *logName, int in, const char *szImage, size_t cbCount, size_t cbChunk,
                   UpdtProgress *pProgress, const std::function<bool(const char *, size_t, uint64_t)> &use,
                   vemo::SourcePos pos);

// A byte range of the flash.
struct Range {
    uint32_t start = 0;
    uint32_t size = 0;
};

bool Overlaps(const Range &a, const Range &b);

// The bytes a FIS record holds.
Range RecordRange(const VEMOMTDFISRecord &rec);

// The order in which the pending partitions can be given their targets one
// by one so that no partition ever overlaps another: `occupied` holds, per
// partition, every range it may hold now (obstacles are partitions that are
// not pending). Table order wherever that is safe; where no safe choice is
// left the remaining partitions follow in table order.
std::vector<int> SafeOrder(std::vector<std::vector<Range>> occupied, const std::vector<Range> &target,
                           std::vector<bool> pending);

// The occupancy of the flash while partitions move: one entry per plan row
// (added by the caller), then one per record of the directory that no row
// names, which stays where it is (AddUnplanned).
struct Occupancy {
    std::vector<std::vector<Range>> occupied;
    std::vector<Range> target;
    std::vector<bool> pending;

    void Add(std::vector<Range> now, Range to, bool move);
    // `planned[i]` is true for the records that a plan row names.
    void AddUnplanned(const VEMOMTDFISRecord *pRecords, int nRecords, const std::vector<bool> &planned);
    // The order in which the pending entries move (see SafeOrder).
    std::vector<int> Order() const { return SafeOrder(occupied, target, pending); }
};

// Rewrites the FIS entry `name` with the given geometry and data length on
// the FIS directory device; on a failure logs "<logName>:
// VEMOMTDModifyFISEntry() fail" at the caller's position. False on a failure.
bool WriteFisEntry(const char *logName, const std::string &name, const Range &range, uint32_t datalen,
                   vemo::SourcePos pos);

}  // namespace vemo::flash

#endif

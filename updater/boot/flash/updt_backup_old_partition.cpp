// UPDTBackupOldPartition: dumps every partition of the FIS directory into
// the backup folder of the patch directory.
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "private/vemo_io.h"
#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

namespace {

constexpr uint8_t kErased = 0xFF;
// The end of an image that a write stopped short of reads as erased flash.
constexpr size_t kImageTail = 16;

using vemo::flash::RecordName;

bool AllErased(const std::vector<uint8_t> &bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; i++)
        if (bytes[i] != kErased) return false;
    return true;
}

// Whether a partition holds the image its FIS record describes: the
// device has the record's size, the image of data_length bytes does not
// end in erased flash, and the flash behind it is erased (every write of a
// partition follows the erase of all of it). The directory and the boot
// loader's configuration hold no image.
bool PartitionWhole(const VEMOMTDFISRecord &rec)
{
    std::string name = RecordName(rec);
    if (strcasecmp(name.c_str(), "FIS Directory") == 0) return true;
    const char *device = SzUPDTGetDeviceByName(name.c_str());
    if (!device) return true;  // the dump fails on its own
    VEMOMTDInfo info;
    if (VEMOMTDGetDeviceInfo(device, &info, sizeof info) != 0) return false;
    uint32_t size = VEMOMTDFISValue(rec.size), length = VEMOMTDFISValue(rec.data_length);
    if (info.size != size || length > size) return false;
    if (strcasecmp(name.c_str(), "RedBoot Config") == 0 || length == 0) return true;

    vemo::UniqueFd fd(open(device, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    // Bytes a partition file of the emulation does not hold read as erased.
    std::vector<uint8_t> bytes(size, kErased);
    if (vemo::ReadFull(fd.get(), bytes.data(), bytes.size()) < 0) return false;
    size_t tail = length > kImageTail ? length - kImageTail : 0;
    return !AllErased(bytes, tail, length) && AllErased(bytes, length, size);
}

// The records of an earlier run's dump of the FIS directory.
std::vector<VEMOMTDFISRecord> DumpedRecords()
{
    std::vector<VEMOMTDFISRecord> records;
    vemo::UniqueFd fd(open(vemo::flash::DumpPath("FIS Directory").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return records;
    for (;;) {
        VEMOMTDFISRecord rec;
        if (vemo::ReadFull(fd.get(), &rec, sizeof rec) != static_cast<ssize_t>(sizeof rec)) {
            records.clear();  // no end record: not a whole directory
            break;
        }
        if (static_cast<uint8_t>(rec.name[0]) == kErased) break;
        records.push_back(rec);
    }
    return records;
}

// Takes the dumps of an earlier run (made of whole partitions) as this
// run's, with the directory they were made under. false when the folder
// does not hold a dump of every partition of that directory.
bool UseEarlierDumps(UpdtBackup *pBackup)
{
    std::vector<VEMOMTDFISRecord> records = DumpedRecords();
    if (records.empty()) return false;
    for (const VEMOMTDFISRecord &rec : records) {
        struct stat st;
        std::string dump = vemo::flash::DumpPath(RecordName(rec).c_str());
        if (lstat(dump.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<uint64_t>(st.st_size) != VEMOMTDFISValue(rec.size))
            return false;
    }
    pBackup->flashRecords = std::move(records);
    pBackup->blFlashDumps = true;
    return true;
}

// A folder of dumps that are not all there must not be restored from.
void RemoveDumpDir(const std::string &dir)
{
    std::vector<std::string> rm = {"/bin/rm", "-rf", dir};
    VEMO_LOG("szCmd=[%s]", vemo::CommandText(rm).c_str());
    vemo::updt::Run(rm);
}

}  // namespace

extern "C" int UPDTBackupOldPartition(UpdtBackup *pBackup, const VEMOMTDFISRecord *pRecords, int nRecords)
try {
    using namespace vemo::flash;
    if (nRecords <= 0 || !pRecords || !pBackup) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pBackup->blFlashDumps = false;
    pBackup->flashRecords.clear();
    // After an interrupted run a partition may hold a half-written
    // image: the dumps that run made of the whole flash are kept and
    // used instead of dumps of the damage.
    for (int i = 0; i < nRecords; i++) {
        if (PartitionWhole(pRecords[i])) continue;
        std::string name = RecordName(pRecords[i]);
        if (UseEarlierDumps(pBackup)) {
            VEMO_LOG("the partition [%s] does not match its FIS entry: the backup in %s is kept", name.c_str(),
                     DumpDir().c_str());
            return 0;
        }
        VEMO_LOG("the partition [%s] does not match its FIS entry and there is no earlier backup", name.c_str());
        break;
    }

    std::string dir = DumpDir();
    std::vector<std::string> rm = {"/bin/rm", "-rf", dir};
    std::vector<std::string> mkdir = {"/bin/mkdir", "-p", dir};
    VEMO_LOG("szCmd=[%s]", vemo::CommandText(rm).c_str());
    if (vemo::updt::Run(rm) != 0) {
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    VEMO_LOG("szCmd=[%s]", vemo::CommandText(mkdir).c_str());
    if (vemo::updt::Run(mkdir) != 0) {
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return -1;
    }
    for (int i = 0; i < nRecords; i++) {
        std::string name = RecordName(pRecords[i]);
        const char *device = SzUPDTGetDeviceByName(name.c_str());
        if (!device) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
            RemoveDumpDir(dir);
            return -1;
        }
        if (Dump(__func__, device, DumpPath(name.c_str()), VEMO_HERE) != 0) {
            VEMO_SET_ERR(VLIBERR_COPY);
            RemoveDumpDir(dir);
            return -1;
        }
        UPDTSetProgress(UPDT_STAGE_PATCH, 30 + 5 * i);
    }
    pBackup->flashRecords.assign(pRecords, pRecords + nRecords);
    pBackup->blFlashDumps = true;
    return 0;
}
VEMO_GUARD_END(-1)

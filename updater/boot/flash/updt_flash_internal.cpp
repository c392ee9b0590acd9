// Helpers shared by the flash installers, the flash table and the progress
// counters.
#include "updater/boot/flash/updt_flash_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>

#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

extern "C" {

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
    if (!gszPatchDir[0]) return file;
    return vemo::updt::PathIn(gszPatchDir, file);
}

std::string BackupDir() { return PatchFile(UPDT_FLASH_BACKUP_DIR); }

std::string DumpPath(const char *recordName)
{
    return vemo::updt::PathIn(BackupDir(), std::string(UPDT_FLASH_DUMP_PREFIX) + recordName);
}

std::string RecordName(const VEMOMTDFISRecord &rec)
{
    return std::string(rec.name, strnlen(rec.name, sizeof rec.name));
}

const char *FisDevice() { return gszDevMtdPartition[0] ? gszDevMtdPartition : UPDT_FLASH_FIS_DEVICE; }

int Dump(const char *logName, const char *device, const std::string &path)
{
    std::vector<std::string> dd = {"/bin/dd", std::string("if=") + device, "of=" + path, kDumpBlockSize};
    syslog(LOG_ERR, "%s(%d): command=[%s]", logName, __LINE__, vemo::updt::CommandText(dd).c_str());
    return vemo::updt::Run(dd);
}

vemo::UniqueFd OpenLogged(const char *logName, const char *path, int flags)
{
    vemo::UniqueFd fd(open(path, flags | O_CLOEXEC));
    if (!fd.valid()) {
        int e = errno;
        syslog(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, logName, path, e,
               strerror(e));
        VEMO_SET_ERR(VLIBERR_OPEN);
    }
    return fd;
}

void WriteProgress(const UpdtProgress &progress)
{
    uint64_t part = progress.ullAllBytes ? progress.ullDoneBytes * 40 / progress.ullAllBytes : 0;
    UPDTSetProgress(UPDT_STAGE_PATCH, 60 + static_cast<int>(std::min<uint64_t>(part, 40)));
}

bool Overlaps(const Range &a, const Range &b)
{
    uint64_t as = a.start, ae = as + a.size, bs = b.start, be = bs + b.size;
    return a.size && b.size && as < be && bs < ae;
}

std::vector<int> SafeOrder(std::vector<std::vector<Range>> occupied, const std::vector<Range> &target,
                           std::vector<bool> pending)
{
    std::vector<int> order;
    size_t n = target.size();
    for (;;) {
        int pick = -1, first = -1;
        for (size_t i = 0; i < n && pick < 0; i++) {
            if (!pending[i]) continue;
            if (first < 0) first = static_cast<int>(i);
            bool free = true;
            for (size_t j = 0; j < n && free; j++) {
                if (j == i) continue;
                for (const Range &r : occupied[j]) free = free && !Overlaps(target[i], r);
            }
            if (free) pick = static_cast<int>(i);
        }
        if (first < 0) break;
        if (pick < 0) pick = first;
        order.push_back(pick);
        pending[pick] = false;
        occupied[pick] = {target[pick]};
    }
    return order;
}

}  // namespace vemo::flash

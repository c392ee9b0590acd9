// UPDTBackupOldPartition: dumps every partition of the FIS directory into
// the backup folder of the patch directory.
#include "updater/boot/flash/updt_flash_internal.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"

namespace {

constexpr char kLogName[] = "UPDTBackupOldPartition";

// A folder of dumps that are not all there must not be restored from.
void RemoveBackupDir(const std::string &dir)
{
    std::vector<std::string> rm = {"/bin/rm", "-rf", dir};
    VEMO_LOG("szCmd=[%s]", vemo::updt::CommandText(rm).c_str());
    vemo::updt::Run(rm);
}

}  // namespace

extern "C" int UPDTBackupOldPartition(UpdtBackup *pBackup, const VEMOMTDFISRecord *pRecords, int nRecords)
{
    using namespace vemo::flash;
    if (nRecords <= 0 || !pRecords || !pBackup) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): parameter error ", kLogName, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::Guarded(-1, [&]() -> int {
        pBackup->blFlashDumps = false;
        std::string dir = BackupDir();
        std::vector<std::string> rm = {"/bin/rm", "-rf", dir};
        std::vector<std::string> mkdir = {"/bin/mkdir", "-p", dir};
        VEMO_LOG("szCmd=[%s]", vemo::updt::CommandText(rm).c_str());
        if (vemo::updt::Run(rm) != 0) {
            VEMO_SET_ERR(VLIBERR_REMOVE);
            return -1;
        }
        VEMO_LOG("szCmd=[%s]", vemo::updt::CommandText(mkdir).c_str());
        if (vemo::updt::Run(mkdir) != 0) {
            VEMO_SET_ERR(VLIBERR_MKDIR);
            return -1;
        }
        for (int i = 0; i < nRecords; i++) {
            std::string name = RecordName(pRecords[i]);
            const char *device = SzUPDTGetDeviceByName(name.c_str());
            if (!device) {
                VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to get device path", kLogName, __LINE__);
                RemoveBackupDir(dir);
                return -1;
            }
            if (Dump(kLogName, device, DumpPath(name.c_str()), VEMO_HERE) != 0) {
                VEMO_SET_ERR(VLIBERR_COPY);
                RemoveBackupDir(dir);
                return -1;
            }
            UPDTSetProgress(UPDT_STAGE_PATCH, 30 + 5 * i);
        }
        pBackup->blFlashDumps = true;
        return 0;
    });
}

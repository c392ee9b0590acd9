// iscsi_lunbkp_taskconfig_get: one LUN backup task from the task file.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_lunbkp.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_szhash.h"

namespace {

// Looks up one LUN backup task in the task file and fills the caller's record. The section is read
// into a hash under an exclusive file lock, then copied field by field through CopyText and
// CopyNumber, which leave a field as it was when its key is absent. The caller should therefore
// initialise the record before the call. A positive result means the fields were copied, 0 that
// there was no task file or nothing to copy, and a negative value a failure.
void CopyText(const SzHash *pHash, const char *szKey, char *szField, size_t cbField)
{
    const char *szValue = VLIBCSzHashGetValue(pHash, szKey);
    if (!szValue) return;
    size_t len = strnlen(szValue, cbField - 1);
    memcpy(szField, szValue, len);
    szField[len] = '\0';
}

// Parses base 10 through a 64-bit value and converts it to the field's own type, so one template
// serves fields of different widths. Text without leading digits stores 0.
template <typename Number>
void CopyNumber(const SzHash *pHash, const char *szKey, Number *pField)
{
    const char *szValue = VLIBCSzHashGetValue(pHash, szKey);
    if (szValue) *pField = static_cast<Number>(strtoll(szValue, nullptr, 10));
}

}  // namespace

extern "C" int iscsi_lunbkp_taskconfig_get(const char *szTask, LUNBKP_TASK *pTask)
{
    if (!szTask || !pTask) {
        VEMO_LOG("bad parameter");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!VLIBCFileExist(LUNBKP_TASK_CONF)) return 0;
    SzHash *pHash = VLIBCSzHashAlloc(1024);
    if (!pHash) {
        VEMO_LOG("out of memory");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    if (VLIBCFileLock(FILE_LOCK_LUNBKPTASK | FILE_LOCK_EXCLUSIVE, 300) != 0) {
        VEMO_LOG("lock %s fail", LUNBKP_TASK_CONF);
        VLIBCSzHashFree(pHash);
        return -1;
    }
    // The hash is passed by address, so the call can replace it; the free below uses whatever
    // pointer it left. The result is kept in ret so that the hash and the lock are released on all
    // three outcomes.
    int ret = VLIBCFileGetSection(LUNBKP_TASK_CONF, szTask, &pHash);
    if (ret < 0) {
        VEMO_LOG("Failed to get section '%s' of %s, errno=0X%X", szTask, LUNBKP_TASK_CONF, VLIBCErrorStateCode());
    } else if (ret > 0) {
        CopyText(pHash, "lunname", pTask->lunname, sizeof pTask->lunname);
        CopyText(pHash, "full_path", pTask->full_path, sizeof pTask->full_path);
        CopyText(pHash, "backup_user", pTask->backup_user, sizeof pTask->backup_user);
        CopyText(pHash, "last_bkp_time", pTask->last_bkp_time, sizeof pTask->last_bkp_time);
        CopyText(pHash, "bkp_server", pTask->bkp_server, sizeof pTask->bkp_server);
        CopyText(pHash, "bkp_ip", pTask->bkp_ip, sizeof pTask->bkp_ip);
        CopyText(pHash, "server_passwd", pTask->server_passwd, sizeof pTask->server_passwd);
        CopyNumber(pHash, "last_bkp_result", &pTask->last_bkp_result);
        CopyNumber(pHash, "stage", &pTask->stage);
        CopyNumber(pHash, "dest_type", &pTask->dest_type);
        CopyNumber(pHash, "lunsize", &pTask->lunsize);
        CopyNumber(pHash, "schedule_id", &pTask->schedule_id);
    }
    VLIBCSzHashFree(pHash);
    VLIBCFileUnlock(FILE_LOCK_LUNBKPTASK);
    return ret;
}

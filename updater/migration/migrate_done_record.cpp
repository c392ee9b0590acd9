// The record of migration work that the files cannot show as done.
#include "private/vemo_log.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_file.h"

namespace vemo::migrate {

bool DoneRecorded(const char *szKey) { return VLIBCFileCheckKeyValue(kDoneRecord, szKey, "yes", 0) == 1; }

bool RecordDone(const char *szKey)
{
    if (VLIBCFileSetKeyValue(kDoneRecord, szKey, "yes", nullptr) < 0) {
        VEMO_LOG("Failed to Set key %s to file %s." VEMO_ERR_FMT, szKey, kDoneRecord, VEMO_ERR_ARGS);
        return false;
    }
    return true;
}

}  // namespace vemo::migrate

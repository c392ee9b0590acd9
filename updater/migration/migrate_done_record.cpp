// The record of migration work that the files cannot show as done.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_file.h"

namespace vemo::migrate {

// Only a return of 1 counts as done. A failed read also gives false here, so a caller that must
// tell the two apart needs DoneValue.
bool DoneRecorded(const char *szKey) { return VLIBCFileCheckKeyValue(kDoneRecord, szKey, "yes", 0) == 1; }

bool DoneValue(const char *szKey, std::string &value)
{
    value.clear();
    // A record that does not exist yet means nothing is done, which is success with an empty
    // value. Other access errors go on to the read below, which decides the result.
    if (access(kDoneRecord, F_OK) != 0 && errno == ENOENT) return true;
    char szValue[64] = {};
    int got = VLIBCFileGetKeyValue(kDoneRecord, szKey, szValue, sizeof szValue, 0);
    if (got < 0) {
        VEMO_LOG_ERRSTATE("Failed to get key %s from file %s.", szKey, kDoneRecord);
        return false;
    }
    if (got > 0) value = szValue;
    return true;
}

bool RecordDone(const char *szKey, const char *szValue)
{
    if (VLIBCFileSetKeyValue(kDoneRecord, szKey, szValue, nullptr) < 0) {
        VEMO_LOG_ERRSTATE("Failed to Set key %s to file %s.", szKey, kDoneRecord);
        return false;
    }
    return true;
}

}  // namespace vemo::migrate

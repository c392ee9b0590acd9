// The decimal settings the SSD cache sizing reads.
#include "private/vemo_number.h"
#include "vemo_flashcache_lib.h"
#include "vlibc_file.h"

namespace vemo::fcache {

// Reads one key as a nonzero decimal: a failed read is logged at the caller's position, and text
// that does not parse, or zero, quietly gives the default. Callers may divide by the result while
// their default is nonzero.
uint64_t Setting(const char *szFile, const char *szKey, uint64_t dflt, SourcePos where)
{
    char value[64] = "";
    if (VLIBCFileGetKeyValue(szFile, szKey, value, sizeof value, 0) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to get [%s] from [%s]", where.file, where.line, szKey, szFile);
        return dflt;
    }
    uint64_t number = 0;
    if (!ParseLeadingDecimal(value, UINT64_MAX, number) || number == 0) return dflt;
    return number;
}

}  // namespace vemo::fcache

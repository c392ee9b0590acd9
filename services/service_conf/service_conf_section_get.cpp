// service_conf_section_get: parses one service section of a service definition file.
#include <stdlib.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"

namespace {

// "<section>:<key>" split at the first ':'; without a ':' or with nothing
// after it both parts stay empty.
void SplitTextKey(const std::string &value, bool trim, char *sec, size_t cbSec, char *key, size_t cbKey)
{
    size_t colon = value.find(':');
    // For "sec:" the colon is at 3 and the size is 4, so nothing is copied and the fields keep
    // what they held. "a:b:c" splits into "a" and "b:c".
    if (colon == std::string::npos || colon + 1 >= value.size()) return;
    std::string a = value.substr(0, colon), b = value.substr(colon + 1);
    // Trimming comes after the split, so blanks around the ':' go as well.
    if (trim) {
        a = vemo::TrimmedText(a);
        b = vemo::TrimmedText(b);
    }
    vemo::CopyField(sec, cbSec, a);
    vemo::CopyField(key, cbKey, b);
}

}  // namespace

// On success the new record is put in front of *ppList, so the caller must set *ppList to null or
// to a valid list beforehand. Repeated calls gather several sections, the last one read standing
// first. On failure the list is not changed.
extern "C" int service_conf_section_get(const char *szPath, const char *szSection, VEMO_SERVICE_CONF_SECTION **ppList)
try {
    if (!szPath || !szSection || !ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::HashHolder table(VLIBCSzHashAlloc(1024));
    if (!table) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCSzHashAlloc, vemoerr=");
        return -1;
    }
    // Zeroed memory matters twice: optional keys that are absent leave empty fields, and the port
    // pointers are null until they are filled, so a half-filled record can be released.
    auto *rec = static_cast<VEMO_SERVICE_CONF_SECTION *>(calloc(1, sizeof(VEMO_SERVICE_CONF_SECTION)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to allocate for service, vemoerr=");
        return -1;
    }
    // Once the record exists, each failure return has to go through here. Its next pointer is
    // still null at that stage, so only this record is freed and not the caller's list.
    auto fail = [rec]() {
        service_conf_section_list_free(rec);
        return -1;
    };
    // The reader takes the address of the table pointer and may change it, so the holder gives up
    // the table for the call and then takes back whatever pointer results.
    SzHash *raw = table.release();
    int nHashRecords = VLIBCFileGetSection(szPath, szSection, &raw);
    table.reset(raw);
    // A count of zero is a failure too: a section without keys cannot supply the required title,
    // desc and dst.ports.
    if (nHashRecords <= 0) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCFileGetSection, file: %s, section name: %s, nHashRecords: %d, vemoerr=",
                          szPath, szSection, nHashRecords);
        return fail();
    }
    vemo::CopyField(rec->szName, sizeof rec->szName, szSection);
    // Blanks are trimmed from the parts of title_key but kept in those of desc_key.
    SplitTextKey(vemo::HashText(table.get(), "title_key"), true, rec->szTitleKeySec, sizeof rec->szTitleKeySec,
                 rec->szTitleKey, sizeof rec->szTitleKey);
    SplitTextKey(vemo::HashText(table.get(), "desc_key"), false, rec->szDescKeySec, sizeof rec->szDescKeySec,
                 rec->szDescKey, sizeof rec->szDescKey);
    const char *title = VLIBCSzHashGetValue(table.get(), "title");
    if (!title) {
        VEMO_LOG_ERRSTATE("Get key \"title\" fail! (file: %s, section name: %s), vemoerr=", szPath, szSection);
        return fail();
    }
    vemo::CopyField(rec->szTitle, sizeof rec->szTitle, title);
    const char *desc = VLIBCSzHashGetValue(table.get(), "desc");
    if (!desc) {
        VEMO_LOG_ERRSTATE("Get key \"desc\" fail! (file: %s, section name: %s), vemoerr=", szPath, szSection);
        return fail();
    }
    vemo::CopyField(rec->szDesc, sizeof rec->szDesc, desc);
    std::string forward = vemo::HashText(table.get(), "port_forward");
    // The length limit applies to the text before trimming. " Yes " becomes "yes" and turns
    // forwarding on; other words, or a text of 32 characters or more, leave it off.
    rec->port_forward = forward.size() < 32 && vemo::TrimmedText(vemo::LowerAscii(forward)) == "yes";
    // Source ports are optional and pSrcPorts stays null without them, but a value that is present
    // and cannot be parsed fails the whole section.
    if (const char *src = VLIBCSzHashGetValue(table.get(), "src.ports")) {
        if (service_conf_ports_get(src, 0, &rec->pSrcPorts) < 0) {
            VEMO_LOG_ERRSTATE(
                "Service get port error, filepath: %s, section name: %s, target: srcPort, vemoerr=", szPath, szSection);
            return fail();
        }
    }
    // Unlike src.ports, this key is required: a missing value fails just as a bad one does.
    const char *dst = VLIBCSzHashGetValue(table.get(), "dst.ports");
    if (!dst || service_conf_ports_get(dst, 1, &rec->pDstPorts) < 0) {
        VEMO_LOG_ERRSTATE("Service get port error, filepath: %s, section name: %s, target: dstPort, vemoerr=", szPath,
                          szSection);
        return fail();
    }
    // Linking is the last step, after which the record belongs to the caller's list.
    rec->next = *ppList;
    *ppList = rec;
    return 0;
}
VEMO_GUARD_END(-1)

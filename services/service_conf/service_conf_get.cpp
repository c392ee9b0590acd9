// service_conf_get: parses one service definition file.
#include <stdlib.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"

namespace {

// Turns one definition file into a record at the head of the caller's list. service_conf_get lists
// the section names, sends [global] to ReadGlobal and the other valid names to
// service_conf_section_get, which builds the section list. A badly named section is skipped, but a
// file that yields no service section is rejected and its record freed.
constexpr char kGlobal[] = "global";

// Reads [global] into the file record; a failure is only logged.
void ReadGlobal(const char *szPath, VEMO_SERVICE_CONF *rec)
{
    // The default, kept when [global] cannot be read or has no version key.
    rec->version = 1;
    vemo::HashHolder table(VLIBCSzHashAlloc(1024));
    if (!table) {
        VEMO_LOG_ERRSTATE("failed to VLIBCSzHashAlloc, vemoerr=");
        return;
    }
    // VLIBCFileGetSection takes the address of the pointer and so could change it. The holder lets
    // go first and then takes back whatever pointer comes out.
    SzHash *raw = table.release();
    int nHashRecords = VLIBCFileGetSection(szPath, kGlobal, &raw);
    table.reset(raw);
    if (nHashRecords <= 0) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCFileGetSection, file: %s, section name: global, nHashRecords: %d, vemoerr=",
                          szPath, nHashRecords);
        return;
    }
    if (const char *version = VLIBCSzHashGetValue(table.get(), "version"))
        rec->version = vemo::LeadingSignedInt(version);
    // A missing key gives empty text, so the field is still a valid string.
    vemo::CopyField(rec->szSupportKey, sizeof rec->szSupportKey, vemo::HashText(table.get(), "support_key"));
    vemo::CopyField(rec->szRunKey, sizeof rec->szRunKey, vemo::HashText(table.get(), "run_key"));
}

}  // namespace

extern "C" int service_conf_get(const char *szPath, VEMO_SERVICE_CONF **ppList)
try {
    if (!szPath || !ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::ListHolder names(VLIBCSzListAlloc(1024));
    if (!names) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCSzListAlloc, vemoerr=");
        return -1;
    }
    // The same handover as in ReadGlobal: the holder owns the list again right after the call.
    SzList *raw = names.release();
    int ret = VLIBCFileEnumSection(szPath, &raw);
    names.reset(raw);
    if (ret <= 0) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCFileEnumSection %s(ret: %d) or 0 section, vemoerr=", szPath, ret);
        return -1;
    }
    // Turned down before the record is allocated, so there is nothing to free.
    if (names->nItem == 1 && std::string(VLIBCSzListGet(names.get(), 0)) == kGlobal) {
        VEMO_LOG_ERRSTATE(
            "Configure file format error! (file: %s) Only [global] section, you should add at least one "
            "service section in the file. vemoerr=",
            szPath);
        return -1;
    }
    // The zeroed record has a null pSections, which the test after the loop uses to see whether a
    // section was read.
    auto *rec = static_cast<VEMO_SERVICE_CONF *>(calloc(1, sizeof(VEMO_SERVICE_CONF)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to allocate for service, vemoerr=");
        return -1;
    }
    for (int i = 0; i < names->nItem; i++) {
        std::string name = VLIBCSzListGet(names.get(), i);
        if (!vemo::IsServiceIdName(name)) {
            if (name.empty()) VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG_ERRSTATE(
                "Section name format error (File: %s, Section Name: [%s])! It can not be empty, and just can "
                "composed of a~z, 0~9, `-`, '_', vemoerr=",
                szPath, name.c_str());
            continue;
        }
        if (name == kGlobal) {
            ReadGlobal(szPath, rec);
            continue;
        }
        // Success is judged by pSections after the loop, so one section that fails does not stop
        // the others.
        service_conf_section_get(szPath, name.c_str(), &rec->pSections);
    }
    if (!rec->pSections) {
        VEMO_LOG_ERRSTATE("Get service section fail. (file: %s), vemoerr=", szPath);
        // The record is not linked yet and its next is null, so this frees it alone and leaves
        // *ppList as it was.
        service_conf_list_free(rec);
        return -1;
    }
    rec->next = *ppList;
    *ppList = rec;
    return 0;
}
VEMO_GUARD_END(-1)

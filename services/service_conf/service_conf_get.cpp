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

constexpr char kGlobal[] = "global";

// Reads [global] into the file record; a failure is only logged.
void ReadGlobal(const char *szPath, VEMO_SERVICE_CONF *rec)
{
    rec->version = 1;
    vemo::HashHolder table(VLIBCSzHashAlloc(1024));
    if (!table) {
        VEMO_LOG("failed to VLIBCSzHashAlloc, vemoerr=" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        return;
    }
    SzHash *raw = table.release();
    int nHashRecords = VLIBCFileGetSection(szPath, kGlobal, &raw);
    table.reset(raw);
    if (nHashRecords <= 0) {
        VEMO_LOG(
            "Failed to VLIBCFileGetSection, file: %s, section name: global, nHashRecords: %d, vemoerr=" VEMO_ERR_FMT,
            szPath, nHashRecords, VEMO_ERR_ARGS);
        return;
    }
    if (const char *version = VLIBCSzHashGetValue(table.get(), "version"))
        rec->version = vemo::LeadingSignedInt(version);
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
        VEMO_LOG("Failed to VLIBCSzListAlloc, vemoerr=" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        return -1;
    }
    SzList *raw = names.release();
    int ret = VLIBCFileEnumSection(szPath, &raw);
    names.reset(raw);
    if (ret <= 0) {
        VEMO_LOG("Failed to VLIBCFileEnumSection %s(ret: %d) or 0 section, vemoerr=" VEMO_ERR_FMT, szPath, ret,
                 VEMO_ERR_ARGS);
        return -1;
    }
    if (names->nItem == 1 && std::string(VLIBCSzListGet(names.get(), 0)) == kGlobal) {
        VEMO_LOG(
            "Configure file format error! (file: %s) Only [global] section, you should add at least one "
            "service section in the file. vemoerr=" VEMO_ERR_FMT,
            szPath, VEMO_ERR_ARGS);
        return -1;
    }
    auto *rec = static_cast<VEMO_SERVICE_CONF *>(calloc(1, sizeof(VEMO_SERVICE_CONF)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG("Failed to allocate for service, vemoerr=" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        return -1;
    }
    for (int i = 0; i < names->nItem; i++) {
        std::string name = VLIBCSzListGet(names.get(), i);
        if (!vemo::IsServiceIdName(name)) {
            if (name.empty()) VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG(
                "Section name format error (File: %s, Section Name: [%s])! It can not be empty, and just can "
                "composed of a~z, 0~9, `-`, '_', vemoerr=" VEMO_ERR_FMT,
                szPath, name.c_str(), VEMO_ERR_ARGS);
            continue;
        }
        if (name == kGlobal) {
            ReadGlobal(szPath, rec);
            continue;
        }
        service_conf_section_get(szPath, name.c_str(), &rec->pSections);
    }
    if (!rec->pSections) {
        VEMO_LOG("Get service section fail. (file: %s), vemoerr=" VEMO_ERR_FMT, szPath, VEMO_ERR_ARGS);
        service_conf_list_free(rec);
        return -1;
    }
    rec->next = *ppList;
    *ppList = rec;
    return 0;
}
VEMO_GUARD_END(-1)

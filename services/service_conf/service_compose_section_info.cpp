// service_compose_section_info: puts a deep copy of a service section at the head of a list.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"

namespace {

// A copy of the port list in its order, or false (the partial copy stays in
// *ppOut for the caller to free).
bool CopyPorts(const VEMO_SERVICE_CONF_PORT *pFrom, VEMO_SERVICE_CONF_PORT **ppOut)
{
    // tail is the link to fill next: first *ppOut, then the next field of the record just added.
    // This keeps the source order without walking the list again.
    VEMO_SERVICE_CONF_PORT **tail = ppOut;
    for (; pFrom; pFrom = pFrom->next) {
        VEMO_SERVICE_CONF_PORT *rec =
            vemo::NewPortRecord(pFrom->direction, pFrom->is_range, pFrom->protocol, pFrom->begin, pFrom->end);
        if (!rec) {
            VEMO_LOG_ERRSTATE("Failed to allocate for service, vemoerr=");
            return false;
        }
        *tail = rec;
        tail = &rec->next;
    }
    return true;
}

}  // namespace

// Copies one section, not those linked after it. The caller's list is changed only once the fields
// and both port lists are copied, so a failure leaves it as it was.
extern "C" int service_compose_section_info(const VEMO_SERVICE_CONF_SECTION *pSection,
                                            VEMO_SERVICE_CONF_SECTION **ppList)
{
    if (!pSection || !ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Zeroed, so the port lists and next start null and a half-filled record can go to
    // service_conf_section_list_free.
    auto *rec = static_cast<VEMO_SERVICE_CONF_SECTION *>(calloc(1, sizeof(VEMO_SERVICE_CONF_SECTION)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to allocate VEMO_SERVICE_CONF_SECTION! ");
        return -1;
    }
    // CopyField cuts text that is too long for its field and always ends it with a zero byte.
    vemo::CopyField(rec->szName, sizeof rec->szName, pSection->szName);
    vemo::CopyField(rec->szDesc, sizeof rec->szDesc, pSection->szDesc);
    vemo::CopyField(rec->szDescKeySec, sizeof rec->szDescKeySec, pSection->szDescKeySec);
    vemo::CopyField(rec->szDescKey, sizeof rec->szDescKey, pSection->szDescKey);
    vemo::CopyField(rec->szTitle, sizeof rec->szTitle, pSection->szTitle);
    vemo::CopyField(rec->szTitleKeySec, sizeof rec->szTitleKeySec, pSection->szTitleKeySec);
    vemo::CopyField(rec->szTitleKey, sizeof rec->szTitleKey, pSection->szTitleKey);
    rec->port_forward = pSection->port_forward;
    if (!CopyPorts(pSection->pSrcPorts, &rec->pSrcPorts) || !CopyPorts(pSection->pDstPorts, &rec->pDstPorts)) {
        // rec->next is still null here, so the call releases this one section with the ports
        // copied so far and does not reach the caller's list.
        service_conf_section_list_free(rec);
        return -1;
    }
    rec->next = *ppList;
    *ppList = rec;
    return 0;
}

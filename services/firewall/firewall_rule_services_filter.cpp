// firewall_rule_services_filter: a rule's ports text with unknown service ids removed.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_svcconf.h"

namespace {

constexpr char kSys[] = "SYS:";

// The copy comes from strdup, so whoever receives it releases it with free.
char *Copy(const char *text)
{
    char *copy = strdup(text);
    if (!copy) VEMO_LOG("strdup for [%s] error, errno=%m", text);
    return copy;
}

}  // namespace

// Returns a new text that the caller frees. With only ssh and ftp in pList, "SYS:ssh,foo,ftp"
// becomes "SYS:ssh,ftp"; a text without the prefix is copied unchanged. Null can mean a failed
// copy or that no listed id is known.
extern "C" char *firewall_rule_services_filter(const char *szPorts, VEMO_FW_SERVICE *pList)
try {
    if (!szPorts) return nullptr;
    if (strncmp(szPorts, kSys, strlen(kSys)) != 0) return Copy(szPorts);
    std::vector<std::string> ids = vemo::SplitTokens(szPorts + strlen(kSys), ",");
    if (ids.empty()) {
        VEMO_LOG("failed to strtok [%s] errno=%m", szPorts);
        return Copy(kSys);
    }
    std::string kept;
    for (const std::string &id : ids) {
        if (!pList || !firewall_service_find(id.c_str(), pList)) continue;
        if (!kept.empty()) kept += ',';
        kept += id;
    }
    if (kept.empty()) return nullptr;
    return Copy((kSys + kept).c_str());
}
VEMO_GUARD_END(nullptr)

// firewall_serv_check_exist: whether any adapter's firewall rule names a service.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_svcconf.h"

namespace {

// 1 when a rule of the adapter names the id, 0 when none does, -1 on error.
int AdapterNames(const std::string &adapter, const char *szId)
{
    FW_ADAPTER_RULES *rules = nullptr;
    // The rules come back already filtered against the current service list, so an id that list
    // does not know is not found here even if the file names it.
    if (firewall_rule_get_by_adapter(FIREWALL_CONF_DIR, adapter.c_str(), &rules) < 0) {
        VEMO_LOG_ERRSTATE("Failed to get rule from adaptor");
        return -1;
    }
    std::unique_ptr<FW_ADAPTER_RULES, void (*)(FW_ADAPTER_RULES *)> holder(rules, firewall_adapter_rules_free);
    for (const VEMO_FW_RULES *rule = rules->pRules; rule; rule = rule->next) {
        if (!rule->szPorts) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        // Only texts with this prefix carry service ids; other rules are passed over.
        if (strncmp(rule->szPorts, "SYS:", 4) != 0) continue;
        std::vector<std::string> ids = vemo::SplitTokens(rule->szPorts + 4, ",");
        if (ids.empty()) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG_ERRSTATE("failed to strtok [%s]", rule->szPorts);
            return -1;
        }
        for (const std::string &id : ids)
            if (id == szId) return 1;
    }
    return 0;
}

}  // namespace

// Returns 1 at the first adapter whose rules name the id, 0 when none does and -1 on error. Files
// are tried in alphasort order, so an error in an earlier one ends the search before a later match
// is seen.
extern "C" int firewall_serv_check_exist(const char *szId)
try {
    if (!szId) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct dirent **entries = nullptr;
    int n = scandir(FIREWALL_CONF_DIR, &entries, nullptr, alphasort);
    if (n < 0) return -1;
    // Copying the names and freeing the scandir entries first leaves the returns below with
    // nothing to release by hand.
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) {
        names.emplace_back(entries[i]->d_name);
        free(entries[i]);
    }
    free(entries);
    // Only "." and "..": no adapter has rules.
    if (n < 3) return -1;
    for (const std::string &name : names) {
        if (name == "." || name == "..") continue;
        // The adapter name is the part before the first ".conf", so "eth0.conf" gives "eth0". When
        // the loop reaches an entry without it, the whole check fails.
        size_t suffix = name.find(".conf");
        if (suffix == std::string::npos) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG_ERRSTATE("Configure file should has suffix \".conf\"");
            return -1;
        }
        int found = AdapterNames(name.substr(0, suffix), szId);
        // A hit (1) and an error (-1) both end the scan; only 0 moves on to the next file.
        if (found != 0) return found;
    }
    return 0;
}
VEMO_GUARD_END(-1)

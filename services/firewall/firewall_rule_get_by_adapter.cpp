// firewall_rule_get_by_adapter: the policy and rules of one network adapter.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_firewall.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"

namespace {

// Reads one "RULE_<n>" section into a node appended at *tail.
void ReadRule(const char *name, const SzHash *table, VEMO_FW_SERVICE *services, VEMO_FW_RULES **&tail, int &count)
{
    const char *ports = VLIBCSzHashGetValue(table, "ports");
    const char *enabled = VLIBCSzHashGetValue(table, "enabled");
    const char *source = VLIBCSzHashGetValue(table, "source");
    const char *protocol = VLIBCSzHashGetValue(table, "protocol");
    const char *allow = VLIBCSzHashGetValue(table, "allow");
    // All five fields are required. A rule that lacks one is logged and left out, and the caller
    // carries on with the next section.
    if (!ports || !enabled || !source || !protocol || !allow) {
        VEMO_LOG("Failed to get rule field");
        return;
    }
    VEMO_FW_RULES *node = nullptr;
    if (firewall_buf_rule_init(&node) < 0) {
        VEMO_LOG_ERRSTATE("Fail to init rule structure");
        return;
    }
    // The id is the number in the section name, so "RULE_12" gives 12. A name such as "RULE"
    // passes the caller's prefix test but has no number and is dropped here.
    int ret = sscanf(name, "RULE_%d", &node->id);
    if (ret != 1) {
        VEMO_LOG("Failed to parse id from '%s', ret = %d", name, ret);
        firewall_buf_rule_free(node);
        return;
    }
    // Null is also the normal answer for a "SYS:" rule when none of its service ids is known, so
    // such a rule is left out of the result.
    char *filtered = firewall_rule_services_filter(ports, services);
    if (!filtered) {
        firewall_buf_rule_free(node);
        return;
    }
    size_t cb = strlen(filtered) + 1;
    // Resizing to the exact length lets texts longer than the initial 1024 bytes fit. When realloc
    // fails, the old block still belongs to node->szPorts, so freeing the node releases it.
    char *text = static_cast<char *>(realloc(node->szPorts, cb));
    if (!text) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to alloc memory");
        free(filtered);
        firewall_buf_rule_free(node);
        return;
    }
    memcpy(text, filtered, cb);
    free(filtered);
    node->szPorts = text;
    node->enabled = vemo::LeadingSignedInt(enabled) != 0;
    vemo::CopyField(node->szSource, sizeof node->szSource, source);
    node->protocol = vemo::LeadingSignedInt(protocol);
    // Zero and negative protocol numbers are raised to 1, so a stored rule has a protocol of at
    // least 1.
    if (node->protocol < 1) node->protocol = 1;
    node->allow = vemo::LeadingSignedInt(allow);
    *tail = node;
    // tail refers to the caller's own pointer. Moving it here makes the next rule land behind this
    // one, which keeps the rules in section order.
    tail = &node->next;
    count++;
}

}  // namespace

extern "C" int firewall_rule_get_by_adapter(const char *szDir, const char *szAdapter, FW_ADAPTER_RULES **ppRules)
{
    if (!szDir || !szAdapter || !ppRules) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (strchr(szAdapter, '/')) {
        // The adapter names a file inside the directory, nothing else.
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char path[256];
    // snprintf returns the length it needed, so 256 or more means the path was cut. Refusing it
    // keeps a shortened name from reaching another file.
    if (snprintf(path, sizeof path, "%s/%s.conf", szDir, szAdapter) >= static_cast<int>(sizeof path)) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    auto *rec = static_cast<FW_ADAPTER_RULES *>(calloc(1, sizeof(FW_ADAPTER_RULES)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG("Failed to enum firewall info of %s, errno=0x%X", szAdapter, VLIBCErrorStateCode());
        return -1;
    }
    if (!VLIBCFileExist(path)) {
        *ppRules = rec;
        return 0;
    }
    // Failures inside the lambda come back as a negative result, so one branch below can free rec
    // together with the rules already linked to it.
    int result = vemo::Guarded(-1, VEMO_HERE, [&]() -> int {
        vemo::CopyField(rec->szAdapter, sizeof rec->szAdapter, szAdapter);
        VEMO_FW_SERVICE *services = nullptr;
        int ret = firewall_service_enum(&services);
        // Takes ownership before ret is tested, so the list is freed on each way out of the
        // lambda. ReadRule only borrows services.
        std::unique_ptr<VEMO_FW_SERVICE, void (*)(VEMO_FW_SERVICE *)> holder(services, firewall_service_list_free);
        // Zero services counts as a failure too.
        if (ret <= 0) {
            VEMO_LOG("Failed to enum services, ret=%d", ret);
            return -1;
        }
        vemo::ListHolder names(VLIBCSzListAlloc(1024));
        if (!names) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        SzList *rawNames = names.release();
        ret = VLIBCFileEnumSection(path, &rawNames);
        names.reset(rawNames);
        if (ret < 0) {
            VEMO_LOG("Failed to VLIBCFileEnumSection %s, errno=0X%X", path, VLIBCErrorStateCode());
            return -1;
        }
        VEMO_FW_RULES **tail = &rec->pRules;
        int count = 0;
        for (int i = 0; i < names->nItem; i++) {
            const char *name = VLIBCSzListGet(names.get(), i);
            vemo::HashHolder table(VLIBCSzHashAlloc(1024));
            if (!table) {
                VEMO_LOG("failed to VLIBCSzHashAlloc, vemo_error=[%X]", VLIBCErrorStateCode());
                return -1;
            }
            SzHash *rawTable = table.release();
            int nFields = VLIBCFileGetSection(path, name, &rawTable);
            table.reset(rawTable);
            // An empty or unreadable section is skipped and does not fail the adapter.
            if (nFields <= 0) {
                VEMO_LOG("failed to VLIBCFileGetSection, path: %s, section name: %s, nFields: %d, vemo_error=[%X]\n",
                         path, name, nFields, VLIBCErrorStateCode());
                continue;
            }
            // Section names are matched by prefix. Without a policy value, rec->policy keeps the 0
            // it got from calloc.
            if (strncmp(name, "ADAPTER", 7) == 0) {
                if (const char *policy = VLIBCSzHashGetValue(table.get(), "policy"))
                    rec->policy = vemo::LeadingSignedInt(policy);
            } else if (strncmp(name, "RULE", 4) == 0) {
                ReadRule(name, table.get(), services, tail, count);
            } else {
                VEMO_LOG("unknown section name=[%s]", name);
            }
        }
        // Counts only the rules that ReadRule linked, so it can be lower than the number of RULE
        // sections in the file.
        return count;
    });
    if (result < 0) {
        // Logged first, because the next statement replaces the error code printed here.
        VEMO_LOG("Failed to enum firewall info of %s, errno=0x%X", szAdapter, VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        firewall_adapter_rules_free(rec);
        return -1;
    }
    *ppRules = rec;
    return result;
}

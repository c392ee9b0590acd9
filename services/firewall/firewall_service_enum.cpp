// firewall_service_enum: the services firewall rules can name.
#include <errno.h>
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

using PortGetter = int (*)(SzList **);

// The ports of one direction of a built-in service: a fixed text, a getter,
// or none (protocol 0).
struct BuiltinPorts {
    int protocol;
    // Comma-separated decimal ports for firewall_port_list_parse. A range is refused there, so it
    // has to come from a getter. When both are set, the text wins and the getter is not called.
    const char *text;
    // A negative result, a null list and an empty list each drop the row.
    PortGetter getter;
};

// One row of the table of built-in services. AddBuiltins copies its strings into a heap node, so
// the node does not point back into the table.
struct BuiltinService {
    // The id that rules use after "SYS:"; firewall_service_find compares it exactly, including
    // case.
    const char *id;
    const char *supportKey;  // capability of /etc.defaults/vemoinfo.conf, or NULL
    int portForward;
    // Title and description are given as section and key pairs. Built-in nodes leave szTitle and
    // szDesc empty.
    const char *titleSec, *titleKey, *descSec, *descKey;
    // Required: a row whose dst gives no ports is dropped. src is looked at only when its protocol
    // is not 0.
    BuiltinPorts dst;
    BuiltinPorts src;
};

// For rows without source ports. Its protocol of 0 makes AddBuiltins skip the direction; used as
// dst it would get the row dropped.
constexpr BuiltinPorts kNoPorts = {0, nullptr, nullptr};

// clang-format off
constexpr BuiltinService kBuiltins[] = {
    {"telnet", nullptr, 1, "firewall", "firewall_service_opt_telnet", "firewall", "firewall_service_desc_telnet",
     {FW_PROTOCOL_TCP, "23", nullptr}, kNoPorts},
    {"ssh", nullptr, 1, "firewall", "firewall_service_opt_ssh", "firewall", "firewall_service_desc_ssh",
     {FW_PROTOCOL_TCP, "22", nullptr}, kNoPorts},
    {"vadm", nullptr, 1, "firewall", "firewall_service_opt_vos_http", "firewall", "firewall_service_desc_vos_http",
     {FW_PROTOCOL_TCP, nullptr, firewall_port_get_vadm_http}, kNoPorts},
    {"vadm_https", nullptr, 1, "firewall", "firewall_service_opt_vos_https", "firewall",
     "firewall_service_desc_vos_https", {FW_PROTOCOL_TCP, nullptr, firewall_port_get_vadm_https}, kNoPorts},
    {"mysql", "supportmysql", 0, "firewall", "firewall_service_opt_mysql", "firewall", "firewall_service_desc_mysql",
     {FW_PROTOCOL_TCP, "3306", nullptr}, kNoPorts},
    {"netbkp", "netbkp", 1, "firewall", "firewall_service_opt_netbkp", "firewall", "firewall_service_desc_netbkp",
     {FW_PROTOCOL_TCP, "873", nullptr}, kNoPorts},
    {"ups_server", "supportups", 0, "tree", "leaf_ups", "firewall", "firewall_service_desc_ups",
     {FW_PROTOCOL_TCP, "3493", nullptr}, kNoPorts},
    {"findhostd", nullptr, 0, "firewall", "firewall_service_opt_findhostd", "firewall",
     "firewall_service_desc_findhostd", {FW_PROTOCOL_UDP, "1234,9997,9998,9999", nullptr}, kNoPorts},
    {"http", nullptr, 1, "firewall", "firewall_service_opt_http", "firewall", "firewall_service_desc_http",
     {FW_PROTOCOL_TCP, "80", nullptr}, kNoPorts},
    {"https", nullptr, 1, "firewall", "firewall_service_opt_https", "firewall", "firewall_service_desc_http",
     {FW_PROTOCOL_TCP, "443", nullptr}, kNoPorts},
    {"http_extra", nullptr, 1, "firewall", "firewall_service_opt_http_extra", "firewall",
     "firewall_service_desc_http", {FW_PROTOCOL_TCP, nullptr, firewall_port_get_http_extra}, kNoPorts},
    {"webdav_http", nullptr, 1, "tree", "leaf_webdav", "tree", "leaf_webdav",
     {FW_PROTOCOL_TCP, nullptr, firewall_port_get_webdav_http}, kNoPorts},
    {"webdavs_https", nullptr, 1, "firewall", "firewall_service_opt_https", "tree", "leaf_webdav",
     {FW_PROTOCOL_TCP, nullptr, firewall_port_get_webdav_https}, kNoPorts},
    {"nfs", "supportNFS", 1, "tree", "leaf_nfs", "firewall", "firewall_service_desc_nfs",
     {FW_PROTOCOL_ALL, "111,2049,892", nullptr}, kNoPorts},
    {"cifs", nullptr, 1, "firewall", "firewall_service_opt_smb", "firewall", "firewall_service_desc_smb",
     {FW_PROTOCOL_TCP, "137,138,139,445", nullptr}, {FW_PROTOCOL_UDP, "137", nullptr}},
    {"afp", nullptr, 1, "network", "apple_subject", "firewall", "firewall_service_desc_afp",
     {FW_PROTOCOL_TCP, "548", nullptr}, kNoPorts},
    {"ftp", nullptr, 1, "tree", "leaf_ftp", "firewall", "firewall_service_desc_ftp",
     {FW_PROTOCOL_TCP, nullptr, firewall_port_get_ftp}, kNoPorts},
    {"snmp", nullptr, 0, "tree", "leaf_snmp", "firewall", "firewall_service_desc_snmp",
     {FW_PROTOCOL_UDP, "161", nullptr}, kNoPorts},
    {"surveillance_ipcam", nullptr, 0, "firewall", "firewall_service_opt_upnp_msearch", "firewall",
     "firewall_service_desc_upnp_msearch", {FW_PROTOCOL_UDP, nullptr, firewall_port_get_ipcam}, kNoPorts},
    {"mfp", "supportMFP", 0, "firewall", "firewall_service_opt_mfp", "firewall", "firewall_service_desc_mfp",
     {FW_PROTOCOL_TCP, nullptr, firewall_port_get_mfp}, kNoPorts},
    {"iscsitrg", "support_iscsi_target", 1, "tree", "leaf_iscsitrg", "tree", "leaf_iscsitrg",
     {FW_PROTOCOL_TCP, "3260,3261", nullptr}, kNoPorts},
    // These two carry their keys in the opposite roles.
    {"bonjour", nullptr, 0, "firewall", "firewall_service_desc_bonjour", "firewall", "firewall_service_opt_bonjour",
     {FW_PROTOCOL_UDP, "5353", nullptr}, kNoPorts},
    {"kt22", "cm_kt", 0, "firewall", "firewall_service_desc_kt22", "firewall", "firewall_service_opt_kt22",
     {FW_PROTOCOL_UDP, "19999", nullptr}, kNoPorts},
    {"lpr", nullptr, 0, "firewall", "firewall_service_opt_lpr", "firewall", "firewall_service_desc_lpr",
     {FW_PROTOCOL_TCP, "515", nullptr}, kNoPorts},
    {"ipp", nullptr, 0, "firewall", "firewall_service_opt_ipp", "firewall", "firewall_service_desc_ipp",
     {FW_PROTOCOL_TCP, "631", nullptr}, kNoPorts},
};
// clang-format on

// Whether the capability is "yes" (missing counts as yes).
int Supported(const char *key) { return VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, key, "yes", 1) == 1 ? 1 : 0; }

// The node is zeroed, so next and both port lists are null and unset texts are empty. A
// half-filled node can therefore go straight to firewall_service_list_free.
VEMO_FW_SERVICE *NewService()
{
    auto *node = static_cast<VEMO_FW_SERVICE *>(calloc(1, sizeof(VEMO_FW_SERVICE)));
    if (!node) VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
    return node;
}

// Fills one direction of a built-in row; false when the row is dropped.
bool BuiltinDirection(const BuiltinService &row, const BuiltinPorts &ports, VEMO_FW_PORTS &out, bool dst)
{
    out.protocol = ports.protocol;
    if (ports.text) {
        // The parser stores its list only on success, so pPorts stays null when this fails.
        if (firewall_port_list_parse(ports.text, &out.pPorts) < 0) {
            if (dst) VEMO_LOG("Failed to parse dst ports in firewall services: %s", row.id);
            else VEMO_LOG("Failed to parse src ports in firewall services: %s", row.id);
            return false;
        }
        return true;
    }
    if (ports.getter) {
        if (ports.getter(&out.pPorts) < 0) {
            if (dst) VEMO_LOG("Failed to enum dst ports in firewall services: %s", row.id);
            else VEMO_LOG("Failed to enum src ports in firewall services: %s", row.id);
            return false;
        }
        // A getter may return 0 without a list, as firewall_port_get_ftp does when a key cannot be
        // read. The row is then dropped without a log line from here.
        return out.pPorts && out.pPorts->nItem > 0;
    }
    // Neither a text nor a getter is set, so there is nothing to list and the direction fails.
    if (dst) VEMO_LOG("No specified dst ports in firewall services: %s", row.id);
    else VEMO_LOG("No specified src ports in firewall services: %s", row.id);
    return false;
}

// Pushes each usable row onto the front of the list, so the nodes end up in reverse table order:
// telnet, the first row, comes out behind ssh. A row that fails is skipped and not counted, and
// the loop goes on with the next.
void AddBuiltins(VEMO_FW_SERVICE **ppList, int &count)
{
    for (const BuiltinService &row : kBuiltins) {
        VEMO_FW_SERVICE *node = NewService();
        if (!node) {
            VEMO_LOG("Failed to allocate for service, errno=0x%X", VLIBCErrorStateCode());
            continue;
        }
        vemo::CopyField(node->szName, sizeof node->szName, row.id);
        // An unsupported service stays in the list with enabled set to 0. firewall_service_find
        // does not look at that flag, so rules naming the service still keep its id.
        node->enabled = row.supportKey ? Supported(row.supportKey) : 1;
        node->port_forward = row.portForward;
        vemo::CopyField(node->szTitleSec, sizeof node->szTitleSec, row.titleSec);
        vemo::CopyField(node->szTitleKey, sizeof node->szTitleKey, row.titleKey);
        vemo::CopyField(node->szDescSec, sizeof node->szDescSec, row.descSec);
        vemo::CopyField(node->szDescKey, sizeof node->szDescKey, row.descKey);
        // src goes first, and a failure there skips dst. cifs uses both: UDP 137 as source, TCP
        // 137, 138, 139 and 445 as destination.
        bool keep = (!row.src.protocol || BuiltinDirection(row, row.src, node->src, false)) &&
                    BuiltinDirection(row, row.dst, node->dst, true);
        if (!keep) {
            // firewall_service_list_free follows next, so the node must not point into the list
            // yet, or the services already kept would be freed with it.
            node->next = nullptr;
            firewall_service_list_free(node);
            continue;
        }
        node->next = *ppList;
        *ppList = node;
        count++;
    }
}

// Adds one node for each section of the service definition files. They are pushed in front of the
// built-in ones, and firewall_service_find returns the first match, so a defined service hides a
// built-in one with the same id.
void AddDefinedServices(VEMO_FW_SERVICE **ppList, int &count)
{
    VEMO_SERVICE_CONF *files = nullptr;
    int nFiles = service_conf_enum(&files, SERVICE_CONF_LOC_SYSTEM | SERVICE_CONF_LOC_PACKAGE);
    // A positive count without a list is treated as an error. For other results the loop simply
    // follows files and does nothing when it is null.
    if (nFiles > 0 && !files) {
        VEMO_LOG_ERRSTATE("Bad parameters, vemoerr=");
        return;
    }
    for (const VEMO_SERVICE_CONF *file = files; file; file = file->next) {
        // The support key belongs to the file, so its sections share one enabled value. An empty
        // key means enabled without a lookup.
        int enabled = file->szSupportKey[0] ? Supported(file->szSupportKey) : 1;
        for (const VEMO_SERVICE_CONF_SECTION *sec = file->pSections; sec; sec = sec->next) {
            VEMO_FW_SERVICE *node = NewService();
            if (!node) {
                VEMO_LOG_ERRSTATE("Failed to allocate for service, vemoerr=");
                continue;
            }
            vemo::CopyField(node->szName, sizeof node->szName, sec->szName);
            node->enabled = enabled;
            node->port_forward = sec->port_forward;
            vemo::CopyField(node->szTitleSec, sizeof node->szTitleSec, sec->szTitleKeySec);
            vemo::CopyField(node->szTitleKey, sizeof node->szTitleKey, sec->szTitleKey);
            // Definitions can carry a literal title and description besides the section and key
            // pairs.
            vemo::CopyField(node->szTitle, sizeof node->szTitle, sec->szTitle);
            vemo::CopyField(node->szDescSec, sizeof node->szDescSec, sec->szDescKeySec);
            vemo::CopyField(node->szDescKey, sizeof node->szDescKey, sec->szDescKey);
            vemo::CopyField(node->szDesc, sizeof node->szDesc, sec->szDesc);
            // A section without ports in either direction is still kept, because a null port list
            // returns 0; a built-in row without dst ports is dropped instead.
            if (firewall_port_list_from_conf(sec->pSrcPorts, &node->src) < 0) {
                VEMO_LOG_ERRSTATE("Failed to parse section [%s] src ports for firewall services, vemoerr=",
                                  sec->szName);
                firewall_service_list_free(node);
                continue;
            }
            if (firewall_port_list_from_conf(sec->pDstPorts, &node->dst) < 0) {
                VEMO_LOG_ERRSTATE("Failed to parse section [%s] dst ports for firewall services, vemoerr=",
                                  sec->szName);
                // src is already filled at this point and dst may be in part. The call frees both
                // lists, and since next is still null from calloc it stops after this node.
                firewall_service_list_free(node);
                continue;
            }
            node->next = *ppList;
            *ppList = node;
            count++;
        }
    }
    // The nodes hold their own copies of the texts, so the definitions can be released here.
    service_conf_list_free(files);
}

}  // namespace

// Returns the number of services added; one that cannot be built lowers the count and does not
// cause -1. New nodes are linked in front of whatever *ppList holds, so the caller must set it to
// null or to a valid list first. The caller releases the result with firewall_service_list_free.
extern "C" int firewall_service_enum(VEMO_FW_SERVICE **ppList)
try {
    if (!ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int count = 0;
    AddBuiltins(ppList, count);
    AddDefinedServices(ppList, count);
    return count;
}
VEMO_GUARD_END(-1)

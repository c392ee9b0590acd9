// service_is_port_conflict: whether asked ports conflict with ports claimed elsewhere on the box.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_firewall.h"
#include "vemo_net.h"
#include "vemo_port_range.h"
#include "vemo_svcconf.h"
#include "vemo_vhost.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Tests requested ports against up to four sources chosen by flag bits: port-forward rules,
// firewall services, built-in daemons and ports in use. Services named in the skip list are left
// out, so a service does not conflict with itself. The first two sources compare port texts and
// put each overlap at the head of the caller's list; the daemon check works on range sets and
// merges its result into that list, so it runs after them. The in-use check only affects the
// return value and adds no records. A failure in any selected source ends the call with -1.
constexpr char kRuleConf[] = "/etc/portforward/rule.conf";

// Both ends are inclusive and low is at most high; a single port has them equal.
struct Range {
    int low, high;
};

// One item <n> or <a><sep><b> of a port text as low..high; false when it is
// malformed or a number is not a valid port.
bool ParseItem(const std::string &item, char sep, Range &out)
{
    // Refuses open-ended items such as "80-" or "-80". The split is at the first separator only,
    // so "1-2-3" fails too: its second half, "2-3", is not all digits.
    if (item.empty() || item.front() == sep || item.back() == sep) return false;
    size_t at = item.find(sep);
    int a = 0, b = 0;
    if (at == std::string::npos) {
        if (vemo::CheckPortNumber(item, a) != vemo::PORT_OK) return false;
        b = a;
    } else if (vemo::CheckPortNumber(item.substr(0, at), a) != vemo::PORT_OK ||
               vemo::CheckPortNumber(item.substr(at + 1), b) != vemo::PORT_OK) {
        return false;
    }
    // Reversed ends are accepted and put in order, so "90-80" becomes 80..90.
    out = {std::min(a, b), std::max(a, b)};
    return true;
}

// Puts a conflicting port or range at the head of the conflict list.
bool PushConflict(VEMO_SERVICE_CONF_PORT **ppConflict, int low, int high)
{
    // A single port is recorded with is_range 0 and end 0, not end equal to begin: 8080..8080
    // gives begin 8080, end 0. Direction 0 and protocol 3 are the values CheckDaemons also writes,
    // so records from both look alike.
    VEMO_SERVICE_CONF_PORT *rec = vemo::NewPortRecord(0, low != high, 3, low, low != high ? high : 0);
    if (!rec) return false;
    rec->next = *ppConflict;
    *ppConflict = rec;
    return true;
}

// Compares the request's ports text (ranges a:b) with another ports text
// (ranges a-b). 1 conflict, 0 none, -1 malformed.
int CompareTexts(const std::string &request, const std::string &other, VEMO_SERVICE_CONF_PORT **ppConflict)
{
    // The other side is parsed completely before any comparison, so a malformed text there fails
    // before a record is pushed. A malformed request item can still fail after earlier items have
    // added records.
    std::vector<Range> theirs;
    for (const std::string &raw : vemo::SplitTokens(other, ",")) {
        Range r{};
        if (!ParseItem(vemo::TrimmedText(raw), '-', r)) return -1;
        theirs.push_back(r);
    }
    int conflict = 0;
    for (const std::string &raw : vemo::SplitTokens(request, ",")) {
        Range mine{};
        if (!ParseItem(vemo::TrimmedText(raw), ':', mine)) return -1;
        for (const Range &r : theirs) {
            // The overlap runs from the larger low to the smaller high. A request of 8000:8100
            // against 8050-8200 gives 8050..8100, which is recorded; against 9000 it gives
            // 9000..8100, which is empty and skipped.
            int low = std::max(mine.low, r.low), high = std::min(mine.high, r.high);
            if (low > high) continue;
            if (!PushConflict(ppConflict, low, high)) return -1;
            conflict = 1;
        }
    }
    return conflict;
}

// Source 0x2: the port-forward rules.
int CheckPortForward(const SzList *skip, const std::string &ports, VEMO_SERVICE_CONF_PORT **ppConflict)
{
    // Without a rule file there are no rules, so this is no conflict rather than an error.
    if (!VLIBCFileExist(kRuleConf)) return 0;
    vemo::ListHolder names(VLIBCSzListAlloc(1024));
    if (!names) {
        VEMO_LOG("Failed to alloc memory");
        return -1;
    }
    // The enumeration takes the address of the list pointer and may replace it, so the holder
    // gives up ownership first and then adopts whatever pointer comes back, even on failure.
    SzList *rawNames = names.release();
    int ret = VLIBCFileEnumSection(kRuleConf, &rawNames);
    names.reset(rawNames);
    if (ret < 0) {
        VEMO_LOG_ERRSTATE("Failed to VLIBCFileEnumSection");
        return -1;
    }
    // One table serves every rule, as the rule files have always been read.
    vemo::HashHolder table(VLIBCSzHashAlloc(1024));
    if (!table) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG("Failed to alloc memory");
        return -1;
    }
    int conflict = 0;
    for (int i = 0; i < names->nItem; i++) {
        const char *name = VLIBCSzListGet(names.get(), i);
        SzHash *rawTable = table.release();
        int n = VLIBCFileGetSection(kRuleConf, name, &rawTable);
        table.reset(rawTable);
        if (n <= 0) {
            VEMO_LOG("Section not found or failed to get section(%s) from %s", name, kRuleConf);
            return -1;
        }
        const char *id = VLIBCSzHashGetValue(table.get(), "service_id");
        if (id && VLIBCSzListFind(skip, id) >= 0) continue;
        const char *sPort = VLIBCSzHashGetValue(table.get(), "s_port");
        const char *rPort = VLIBCSzHashGetValue(table.get(), "r_port");
        // All three keys must be present or the whole check fails. The protocol's value is not
        // compared, so a rule conflicts on port numbers alone.
        if (!VLIBCSzHashGetValue(table.get(), "protocol name") || !sPort || !rPort) return -1;
        // Both port texts are compared even when the first one conflicts, so the list receives the
        // overlaps of each.
        int a = CompareTexts(ports, sPort, ppConflict);
        if (a < 0) return -1;
        int b = CompareTexts(ports, rPort, ppConflict);
        if (b < 0) return -1;
        if (a || b) conflict = 1;
    }
    return conflict;
}

// Source 0x4: the firewall's services.
int CheckFirewall(const SzList *skip, const std::string &ports, int protocols, VEMO_SERVICE_CONF_PORT **ppConflict)
{
    VEMO_FW_SERVICE *services = nullptr;
    if (firewall_service_enum(&services) < 0) {
        VEMO_LOG_ERRSTATE("Failed to enumerate services");
        return -1;
    }
    std::unique_ptr<VEMO_FW_SERVICE, void (*)(VEMO_FW_SERVICE *)> holder(services, firewall_service_list_free);
    int conflict = 0;
    for (const VEMO_FW_SERVICE *s = services; s; s = s->next) {
        if (VLIBCSzListFind(skip, s->szName) >= 0) continue;
        // A service matters only if it shares at least one protocol bit with the request and has a
        // destination port list. The loop goes on after a conflict in order to collect the
        // overlaps of all services.
        if (!(s->dst.protocol & protocols) || !s->dst.pPorts) continue;
        for (int i = 0; i < s->dst.pPorts->nItem; i++) {
            int ret = CompareTexts(ports, VLIBCSzListGet(s->dst.pPorts, i), ppConflict);
            if (ret < 0) return -1;
            if (ret) conflict = 1;
        }
    }
    return conflict;
}

// Owns one range set for the length of a scope. The pointer can be NULL when creation failed, so
// callers check p before use. It must not be copied, since both copies would free the same set.
struct RangeSet {
    VLIB_PORT_RANGE *p = VLIBPortRangeCreate();
    ~RangeSet() { VLIBPortRangeFree(p); }
};

// A row is left out when either skip name is in the skip list; skip2 is NULL where one name is
// enough. The key is what GetServicePort reads.
struct DaemonPort {
    const char *skip1, *skip2, *key;
};
// The "ftplowport" row brings in the whole span up to "ftphighport", which is why the high key has
// no row of its own.
constexpr DaemonPort kDaemonPorts[] = {
    {"ftp", nullptr, "ftpport"},
    {"ftp", nullptr, "ftplowport"},
    {"http_extra", "http", "httpport"},
    {"vadm", nullptr, "admin_port"},
    {"vadm_https", nullptr, "secure_admin_port"},
    {"webdav_http", nullptr, "WebDavPort"},
    {"webdavs_https", nullptr, "secure_WebDavPort"},
    {"syslog_server", nullptr, "syslogport"},
};

// Source 0x8: the built-in daemons' ports.
int CheckDaemons(const SzList *skip, const std::string &ports, VEMO_SERVICE_CONF_PORT **ppConflict)
{
    RangeSet daemons, asked, overlap;
    if (!daemons.p || !asked.p || !overlap.p) {
        VEMO_LOG("Failed to VLIBPortRangeCreate()");
        return -1;
    }
    for (const DaemonPort &row : kDaemonPorts) {
        if (VLIBCSzListFind(skip, row.skip1) >= 0 || (row.skip2 && VLIBCSzListFind(skip, row.skip2) >= 0)) continue;
        if (GetServicePort(row.key, daemons.p) < 0) {
            VEMO_LOG("Failed to GetServicePort(), service = [%s]", row.key);
            VEMO_LOG("Failed to GetAllNonSkipServicePort()");
            return -1;
        }
    }
    if (VLIBPortRangeImport(asked.p, ports.c_str()) < 0) {
        VEMO_LOG("Failed to VLIBPortRangeImport().");
        return -1;
    }
    if (VLIBPortRangeOverlap(daemons.p, asked.p, overlap.p) < 0) {
        VEMO_LOG("Failed to VLIBPortRangeOverlap()");
        return -1;
    }
    if (overlap.p->count == 0) return 0;
    // Earlier sources may already have left records. They are copied into a set and joined with
    // the new overlap, so the caller gets one merged list.
    if (*ppConflict) {
        RangeSet joined;
        if (!joined.p) {
            VEMO_LOG("Failed to VLIBPortRangeCreate()");
            return -1;
        }
        for (VEMO_SERVICE_CONF_PORT *p = *ppConflict; p; p = p->next) {
            VEMO_SERVICE_CONF_PORT range = *p;
            // The copy's link is cut so that the set receives this one record and not the rest of
            // the caller's list.
            range.next = nullptr;
            if (VLIBPortRangeAdd(joined.p, &range) < 0) {
                VEMO_LOG("Failed to VLIBPortRangeJoin()");
                return -1;
            }
        }
        if (VLIBPortRangeJoin(joined.p, overlap.p) < 0) {
            VEMO_LOG("Failed to VLIBPortRangeJoin()");
            return -1;
        }
        // After the swap, overlap holds the union and joined holds the old overlap, which goes
        // with its scope. The caller's old list is freed only now, so a failed join above leaves
        // it intact.
        std::swap(joined.p->pList, overlap.p->pList);
        std::swap(joined.p->count, overlap.p->count);
        service_conf_port_list_free(*ppConflict);
        *ppConflict = nullptr;
    }
    // The set's ranges become the caller's conflict records.
    for (VEMO_SERVICE_CONF_PORT *p = overlap.p->pList; p; p = p->next) {
        p->direction = 0;
        p->protocol = 3;
        if (!p->is_range) p->end = 0;
    }
    *ppConflict = overlap.p->pList;
    // Ownership has passed to the caller. Detaching the list keeps the RangeSet destructor from
    // reaching records the caller still uses.
    overlap.p->pList = nullptr;
    overlap.p->count = 0;
    return 1;
}

// The largest number of Listen ports of one virtual-host file; -1 when the
// setting is out of range.
int MaxVHost()
{
    char value[16] = "";
    // A missing, empty or unreadable setting falls back to 30. A value that is present must be 1
    // to 100, which also bounds the buffer CheckVHostKind allocates.
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "maxvhost", value, sizeof value, 0) <= 0) return 30;
    int max = vemo::LeadingSignedInt(value);
    if (max < 1 || max > 100) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("wrong max vhost num: %d", max);
        return -1;
    }
    return max;
}

// The virtual-host step of source 0x10 for one skipped name and one kind:
// 1 conflict, 0 none, -1 failure.
int CheckVHostKind(const std::string &skipName, const char *kind, const char *file, const Range &asked,
                   std::vector<int> &inUse)
{
    int max = MaxVHost();
    if (max < 0) return -1;
    std::vector<int> listen(static_cast<size_t>(max));
    int n = VEMOVHostPortGet(file, listen.data(), max);
    if (n < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        VEMO_LOG("VEMOVHostPortGet() failed!! file[%s]", file);
        return -1;
    }
    // "http_extra" counts as the owner of the http file as well. Listen ports of an owned file are
    // struck from inUse, since the skipped service itself holds them; in a file it does not own, a
    // Listen port inside the asked range is a conflict at once. Skipping "http" and asking
    // 8000:9000, an http Listen 8080 is forgiven, but an https Listen 8443 returns 1.
    bool own = skipName == kind || (skipName == "http_extra" && strcmp(kind, "http") == 0);
    for (int i = 0; i < n; i++) {
        if (own) inUse.erase(std::remove(inUse.begin(), inUse.end(), listen[i]), inUse.end());
        else if (listen[i] >= asked.low && listen[i] <= asked.high) return 1;
    }
    return 0;
}

// Removes the ports of a service's destination texts (<n> or <a>-<b>) from the list.
void RemoveServicePorts(const VEMO_FW_SERVICE *s, std::vector<int> &inUse)
{
    for (int i = 0; i < s->dst.pPorts->nItem; i++) {
        const char *text = VLIBCSzListGet(s->dst.pPorts, i);
        // For "8000-8010" this erases 8000 through 8010; "443" has no dash, so both ends are 443.
        int low = vemo::LeadingSignedInt(text);
        const char *dash = strchr(text, '-');
        int high = dash ? vemo::LeadingSignedInt(dash + 1) : low;
        inUse.erase(std::remove_if(inUse.begin(), inUse.end(), [&](int p) { return p >= low && p <= high; }),
                    inUse.end());
    }
}

// Source 0x10: the ports in use. 1 conflict, 0 none, -1 failure.
int CheckInUse(const SzList *skip, const SzList *items, const SzList *protocolNames)
{
    VEMO_FW_SERVICE *services = nullptr;
    if (firewall_service_enum(&services) < 0) {
        VEMO_SET_ERR(VLIBERR_SERVICE_ENUM);
        VEMO_LOG_ERRSTATE("Failed to enumerate services");
        return -1;
    }
    std::unique_ptr<VEMO_FW_SERVICE, void (*)(VEMO_FW_SERVICE *)> holder(services, firewall_service_list_free);
    // Ties together the three forms of a protocol: the name looked up in the request, the flag for
    // the port query and the bit tested on firewall services.
    struct Kind {
        const char *name;
        int tcp;
        int bit;
    };
    constexpr Kind kProtocols[] = {{"tcp", 1, FW_PROTOCOL_TCP}, {"udp", 0, FW_PROTOCOL_UDP}};
    int conflict = 0;
    for (int i = 0; i < items->nItem; i++) {
        const char *item = VLIBCSzListGet(items, i);
        int a = vemo::LeadingSignedInt(item);
        const char *colon = strchr(item, ':');
        int b = colon ? vemo::LeadingSignedInt(colon + 1) : a;
        // An item whose ends both read as 0 names no usable port and fails the whole check.
        if (a == 0 && b == 0) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG_ERRSTATE("Invalid Argument!!");
            return -1;
        }
        Range asked{std::min(a, b), std::max(a, b)};
        for (const Kind &proto : kProtocols) {
            if (VLIBCSzListFind(protocolNames, proto.name) < 0) continue;
            // One slot for each port of the inclusive range: 8000:8010 gives 11. The count goes in
            // as capacity and comes back as the number found, and a failed query is treated as
            // none in use.
            std::vector<int> inUse(static_cast<size_t>(asked.high - asked.low + 1));
            int count = static_cast<int>(inUse.size());
            if (net_get_port_used_in_range(inUse.data(), &count, asked.low, asked.high, proto.tcp) < 0) count = 0;
            inUse.resize(static_cast<size_t>(count));
            // Each skipped service takes its own ports out of inUse, through its virtual-host
            // files and its firewall entry. Whatever remains afterwards is held by something else.
            for (int k = 0; k < skip->nItem; k++) {
                std::string name = VLIBCSzListGet(skip, k);
                for (const auto &[kind, file] :
                     {std::pair{"http", VHOST_USER_HTTP_CONF}, std::pair{"https", VHOST_USER_HTTPS_CONF}}) {
                    int ret = CheckVHostKind(name, kind, file, asked, inUse);
                    if (ret != 0) return ret;
                }
                VEMO_FW_SERVICE *s = services ? firewall_service_find(name.c_str(), services) : nullptr;
                if (s && (s->dst.protocol & proto.bit) && s->dst.pPorts) RemoveServicePorts(s, inUse);
            }
            if (!inUse.empty()) conflict = 1;
        }
    }
    return conflict;
}

// Splits the text at blanks and commas into the list; false when it fails.
bool FillList(SzList **ppList, const std::string &text)
{
    // The push may replace the list, so the caller must continue with *ppList, also after a
    // failure.
    for (const std::string &token : vemo::SplitTokens(text, " \t,"))
        if (VLIBCSzListPush(ppList, token.c_str()) < 0) return false;
    return true;
}

}  // namespace

// Returns 1 for a conflict, 0 for none and -1 for a failure. *ppConflict must be NULL or a valid
// list on entry, because new records are linked in front of it and the daemon check walks and may
// free it. Records added before a failure stay in the list, so the caller has to release it after
// -1 as well.
extern "C" int service_is_port_conflict(const char *szSkip, const char *szPorts, const char *szProtocols, int flags,
                                        VEMO_SERVICE_CONF_PORT **ppConflict)
try {
    if (!szSkip || !szPorts || !szProtocols || !ppConflict || flags < 1 || flags > 31) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("Invalid Argument!!");
        return -1;
    }
    vemo::ListHolder skip(VLIBCSzListAlloc(1024)), items(VLIBCSzListAlloc(1024)), protocolNames(VLIBCSzListAlloc(1024));
    if (!skip || !items || !protocolNames) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to VLIBCSzListAlloc");
        return -1;
    }
    // Lower-cased so that "TCP" matches the lower-case names CheckInUse looks up.
    std::string lowered = vemo::LowerAscii(std::string(szProtocols).substr(0, 1023));
    SzList *a = skip.release(), *b = items.release(), *c = protocolNames.release();
    bool filled = FillList(&a, szSkip) && FillList(&b, szPorts) && FillList(&c, lowered);
    // The holders take the pointers back before the result is tested, so a failed fill still frees
    // all three lists.
    skip.reset(a);
    items.reset(b);
    protocolNames.reset(c);
    if (!filled) {
        VEMO_LOG("Failed to skiped services into list!");
        return -1;
    }
    std::string ports = szPorts;
    int conflict = 0;
    if (flags & PORT_CONFLICT_PORT_FORWARD) {
        int ret = CheckPortForward(skip.get(), ports, ppConflict);
        if (ret < 0) return -1;
        if (ret) conflict = 1;
    }
    if (flags & PORT_CONFLICT_FIREWALL) {
        // An empty protocol text yields both bits, so firewall services of either protocol are
        // compared.
        int bits = vemo::ParseProtocolBits(vemo::TrimmedText(szProtocols), VEMO_HERE);
        if (bits < 0) return -1;
        int ret = CheckFirewall(skip.get(), ports, bits, ppConflict);
        if (ret < 0) return -1;
        if (ret) conflict = 1;
    }
    if (flags & PORT_CONFLICT_DAEMONS) {
        int ret = CheckDaemons(skip.get(), ports, ppConflict);
        if (ret < 0) return -1;
        if (ret) conflict = 1;
    }
    if (flags & PORT_CONFLICT_IN_USE) {
        int ret = CheckInUse(skip.get(), items.get(), protocolNames.get());
        if (ret < 0) return -1;
        if (ret) conflict = 1;
    }
    return conflict;
}
VEMO_GUARD_END(-1)

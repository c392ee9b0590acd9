// VLIBNetGetInterfaceInfo: the interfaces of a class with their addresses.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <new>
#include <string>
#include <vector>

#include "platform/net_link.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_ha.h"
#include "vemo_net.h"
#include "vlibc_proc.h"

namespace {

// The counters the names come from; kept for the life of the process.
NET_STAT *g_stats = nullptr;

// The classes differ in how they see a bond: the physical one leaves out the master, the logical
// one leaves out the slaves.
constexpr int kExcludePhysical = IFF_LOOPBACK | IFF_POINTOPOINT | IFF_MASTER;  // 0x418
constexpr int kExcludeLogical = IFF_LOOPBACK | IFF_POINTOPOINT | IFF_SLAVE;    // 0x818
constexpr int kExcludeAll = IFF_LOOPBACK | IFF_POINTOPOINT;                    // 0x18

void Copy(char *dst, size_t size, const char *src) { snprintf(dst, size, "%.*s", (int)(size - 1), src); }

// The request and the answer share one union in ifreq, so it is cleared before each query to keep
// the previous answer out.
bool Query(int sock, unsigned long request, const char *name, struct ifreq *ifr)
{
    memset(ifr, 0, sizeof *ifr);
    Copy(ifr->ifr_name, sizeof ifr->ifr_name, name);
    return ioctl(sock, request, ifr) == 0;
}

// An IPv4 socket address of an ifreq as dotted text.
void Dotted(const struct sockaddr *sa, char *out, size_t size)
{
    char text[INET_ADDRSTRLEN];
    const struct sockaddr_in *sin = reinterpret_cast<const struct sockaddr_in *>(sa);
    if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) Copy(out, size, text);
}

// Fills one record; a query that fails leaves its field as it was.
void Fill(int sock, const char *name, int flags, NET_IF_INFO *rec)
{
    Copy(rec->szName, sizeof rec->szName, name);
    rec->flags = flags;
    rec->link = (flags & IFF_RUNNING) ? NET_IF_LINK_UP : NET_IF_LINK_DOWN;
    struct ifreq ifr;
    if (Query(sock, SIOCGIFHWADDR, name, &ifr)) memcpy(rec->hwAddr, ifr.ifr_hwaddr.sa_data, sizeof rec->hwAddr);
    if (Query(sock, SIOCGIFADDR, name, &ifr)) Dotted(&ifr.ifr_addr, rec->szIP, sizeof rec->szIP);
    if (Query(sock, SIOCGIFNETMASK, name, &ifr)) Dotted(&ifr.ifr_netmask, rec->szMask, sizeof rec->szMask);
}

// Takes the names from net_stat_get_all, filters them by class, flags, bridge membership and
// heartbeat role, fills a record for each that is left, and finally removes the parents of VLANs.
// A null pOut only counts, and that count is taken before the removal of parents. Returns the
// number of interfaces or -1.
int List(NET_IF_INFO *pOut, int max, int type)
{
    if (max < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int vlanLoaded = VLIBCProcModuleIsLoad("8021q");
    if (vlanLoaded < 0) return -1;

    bool keepHeartbeat = (type & NET_IF_KEEP_HEARTBEAT) != 0;
    // The option bit must go before the comparisons below, or a class combined with it would no
    // longer equal its plain value.
    type &= ~NET_IF_KEEP_HEARTBEAT;
    bool haRunning = ha_is_running() == 1;
    char heartbeat[NET_IF_NAME_SIZE] = "";
    if (haRunning && ha_heartbeat_if_get(heartbeat, sizeof heartbeat) < 0) {
        VEMO_LOG("Failed to get heartbeat interface.");
        // An empty name turns the heartbeat filter off, so a failed lookup does not fail the whole
        // listing.
        heartbeat[0] = '\0';
    }
    heartbeat[sizeof heartbeat - 1] = '\0';

    int excluded;
    if (type == NET_IF_PHYSICAL) excluded = kExcludePhysical;
    else if (type == NET_IF_LOGICAL) excluded = kExcludeLogical;
    else if (type >= NET_IF_ALL) excluded = kExcludeAll;
    else {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }

    if (!g_stats) {
        g_stats = net_stat_init(NET_IF_MAX);
        if (!g_stats) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    int names = net_stat_get_all(g_stats, NET_IF_MAX);
    if (names < 1) {
        // For a negative result net_stat_get_all has already set the error; only an empty table
        // needs one here.
        if (names == 0) VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    vemo::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock.valid()) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }

    std::vector<std::string> parents;  // the devices below listed VLANs, each once
    int count = 0;
    for (int i = 0; i < names && count < max; i++) {
        const char *name = g_stats[i].szName;
        if (strstr(name, "gbr") || strstr(name, "gwlan")) continue;
        int flags = 0;
        // An interface can vanish between reading the table and this query, so a failure skips the
        // name instead of ending the loop.
        if (vemo::platform::NetIfFlags(sock.get(), name, &flags) != 0) continue;
        if (vlanLoaded == 1) {
            char parent[24] = "";
            if (vemo::platform::NetIfVlanParent(sock.get(), name, parent, sizeof parent) == 0) {
                // A VLAN is never physical. In the logical class it stands in for the device below
                // it, whose name is noted for removal after the loop.
                if (type == NET_IF_PHYSICAL) continue;
                if (type == NET_IF_LOGICAL && parents.size() < NET_IF_MAX) {
                    bool known = false;
                    for (const std::string &p : parents) known = known || p == parent;
                    if (!known) parents.emplace_back(parent);
                }
            }
        }
        // The interface must be up and carry none of the bits its class excludes.
        if (!(flags & IFF_UP) || (flags & excluded)) continue;
        if (net_is_bridge_port(name)) continue;
        if (haRunning && !keepHeartbeat && heartbeat[0] && strcmp(name, heartbeat) == 0) continue;
        if (pOut) Fill(sock.get(), name, flags, &pOut[count]);
        count++;
    }

    if (pOut) {
        if (static_cast<int>(parents.size()) > count) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        } else {
            // Only the logical class notes parents, so for the others this loop does nothing.
            for (const std::string &p : parents) {
                for (int j = 0; j < count; j++) {
                    if (p != pOut[j].szName) continue;
                    // The last record fills the gap, so the result need not stay sorted. With
                    // eth0, eth0.10 and eth1 and the parent eth0, eth1 moves to the front and the
                    // count drops to 2.
                    if (j != count - 1) pOut[j] = pOut[count - 1];
                    count--;
                    break;
                }
            }
        }
    }
    return count;
}

}  // namespace

// Turns a failed allocation in the strings or the vector into -1, since no exception may reach a C
// caller.
extern "C" int VLIBNetGetInterfaceInfo(NET_IF_INFO *pOut, int max, int type)
{
    try {
        return List(pOut, max, type);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}

/*
 * Answers two questions about a network interface, its flags and the parent of a VLAN, by
 * combining kernel ioctls with a text file that describes emulated links. Both calls read that
 * file afresh, so an edit shows on the next call. For flags the file can only add bits to the
 * kernel's answer. For VLAN parents a file that opens replaces the kernel entirely, and the ioctl
 * runs only without one.
 */
#include "platform/net_link.h"

#include <errno.h>
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>

#include <string>

namespace vemo::platform {
namespace {

// What the emulation's file says about one interface.
struct Facts {
    bool file = false;  // the emulation's file exists
    int flags = 0;
    bool vlan = false;
    std::string parent;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next word of the line at *pos, or empty at its end.
std::string NextWord(const std::string &line, size_t *pos)
{
    size_t i = *pos;
    while (i < line.size() && IsBlank(line[i])) i++;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) i++;
    *pos = i;
    return line.substr(start, i - start);
}

Facts EmulatedFacts(const char *name)
{
    // Matching lines accumulate: flag bits from several lines are ORed together, while a later
    // vlan line replaces an earlier parent. For example, "eth0.5 vlan eth0" makes eth0 the parent
    // of eth0.5.
    Facts facts;
    FILE *fp = fopen(VEMO_PLATFORM_NET_LINKS, "re");
    if (!fp) return facts;
    facts.file = true;
    char buf[256];
    while (fgets(buf, sizeof buf, fp)) {
        std::string line(buf);
        if (line.empty() || line[0] == '#') continue;
        size_t pos = 0;
        if (NextWord(line, &pos) != name) continue;
        std::string kind = NextWord(line, &pos);
        if (kind == "master") {
            facts.flags |= IFF_MASTER;
        } else if (kind == "slave") {
            facts.flags |= IFF_SLAVE;
        } else if (kind == "vlan") {
            std::string parent = NextWord(line, &pos);
            // A vlan line without a parent is ignored, so it doesn't turn the interface into a
            // VLAN.
            if (!parent.empty()) {
                facts.vlan = true;
                facts.parent = parent;
            }
        }
    }
    fclose(fp);
    return facts;
}

}  // namespace

int NetIfFlags(int sock, const char *name, int *flags)
{
    if (!name || !flags) {
        errno = EINVAL;
        return -1;
    }
    struct ifreq ifr;
    memset(&ifr, 0, sizeof ifr);
    snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name);
    // The kernel must know the interface even when the file lists it; on failure its errno stands
    // and *flags is left untouched.
    if (ioctl(sock, SIOCGIFFLAGS, &ifr) != 0) return -1;
    *flags = static_cast<int>(ifr.ifr_flags) | EmulatedFacts(name).flags;
    return 0;
}

int NetIfVlanParent(int sock, const char *name, char *parent, size_t size)
{
    if (!name || !parent || size == 0) {
        errno = EINVAL;
        return -1;
    }
    Facts facts = EmulatedFacts(name);
    if (facts.vlan) {
        snprintf(parent, size, "%s", facts.parent.c_str());
        return 0;
    }
    if (facts.file) {
        errno = EINVAL;  // the emulation knows every VLAN there is
        return -1;
    }
    struct vlan_ioctl_args args;
    memset(&args, 0, sizeof args);
    args.cmd = GET_VLAN_REALDEV_NAME_CMD;
    snprintf(args.device1, sizeof args.device1, "%s", name);
    if (ioctl(sock, SIOCGIFVLAN, &args) != 0) return -1;
    snprintf(parent, size, "%s", args.u.device2);
    return 0;
}

}  // namespace vemo::platform

// Bond and VLAN facts of a network interface: its flags (IFF_MASTER of a
// bond master, IFF_SLAVE of a bond member) and, for a VLAN interface, the
// device it is stacked on. On a box the kernel answers: SIOCGIFFLAGS and
// SIOCGIFVLAN (GET_VLAN_REALDEV_NAME_CMD) on the caller's AF_INET datagram
// socket.
//
// A kernel without the bonding and 802.1Q drivers can make neither kind.
// There the emulation's file /run/vemo_platform/net_links (absent on a box)
// adds the facts the drivers would give, one interface per line:
//
//   <name> master            the interface is a bond master
//   <name> slave             the interface is a bond member
//   <name> vlan <device>     the interface is a VLAN on <device>
//
// Empty lines and lines beginning with '#' are skipped. The flags of the
// file are or-ed into the kernel's flags. While the file exists it answers
// the VLAN question alone: an interface without a vlan line is no VLAN, and
// the kernel (which may lack the 802.1Q driver) is not asked.
#ifndef VEMO_PLATFORM_NET_LINK_H
#define VEMO_PLATFORM_NET_LINK_H

#include <stddef.h>

#define VEMO_PLATFORM_NET_LINKS "/run/vemo_platform/net_links"

namespace vemo::platform {

// The interface's flags, sign-extended from the kernel's 16-bit value.
// 0, or -1 with errno set.
int NetIfFlags(int sock, const char *name, int *flags);

// 0 with the name of the device below the VLAN interface in `parent`
// (`size` bytes, cut to fit), or -1 with errno set when the interface is
// no VLAN (or cannot be asked).
int NetIfVlanParent(int sock, const char *name, char *parent, size_t size);

}  // namespace vemo::platform

#endif

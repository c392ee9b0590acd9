/* The read side of the network library: the interfaces of the box and
 * their addresses, whether an interface belongs to a class, traffic
 * counters, local ports in use, the short host name, the addresses of a
 * host name (DNS first, the NetBIOS name lookup as the fallback) and
 * whether a TCP port of a host can be reached within a time limit.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VLIBNetGetInterfaceInfo
 * keeps process-wide buffers; the host name and DHCP readers hold the lock
 * bit FILE_LOCK_HOST shared (net_dns_update, vemo_net_dns.h, exclusive). */
#ifndef VEMO_NET_SETTINGS_H
#define VEMO_NET_SETTINGS_H

#include <stdint.h>
#include <sys/select.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interface class asked of VLIBNetGetInterfaceInfo. */
typedef enum {
    NET_IF_PHYSICAL = 1,      /* ports: no loopback, point-to-point, bond masters, VLANs */
    NET_IF_LOGICAL = 2,       /* no loopback, point-to-point, bond slaves; VLANs instead
                                 of their parent devices */
    NET_IF_ALL = 3,           /* no loopback and point-to-point only */
    NET_IF_KEEP_HEARTBEAT = 4 /* flag: keep the HA heartbeat interface */
} NET_IF_TYPE;

#define NET_IF_NAME_SIZE 16
#define NET_IF_HWADDR_SIZE 6
#define NET_IF_IP_SIZE 16
#define NET_IF_MASK_SIZE 20
/* The most interfaces the list considers. */
#define NET_IF_MAX 32

/* The link state of NET_IF_INFO. */
#define NET_IF_LINK_UP 2
#define NET_IF_LINK_DOWN 0

/* One listed interface; caller-owned array. Fields whose query fails keep
 * what the caller put there. */
typedef struct {
    char szName[NET_IF_NAME_SIZE];            /* interface name */
    unsigned char hwAddr[NET_IF_HWADDR_SIZE]; /* hardware address, raw */
    char szIP[NET_IF_IP_SIZE];                /* IPv4 address, dotted */
    int link;                                 /* 2 running (IFF_RUNNING), else 0 */
    int flags;                                /* the IFF_* flags */
    char szMask[NET_IF_MASK_SIZE];            /* netmask, dotted */
} NET_IF_INFO;

/* Traffic counters of one interface; arrays from net_stat_init. */
typedef struct {
    int used; /* 1 */
    char szName[NET_IF_NAME_SIZE];
    int64_t rxBytes;
    int64_t txBytes;
    int64_t rxPackets;
    int64_t txPackets;
} NET_STAT;

/* The address families of NET_ADDR. */
#define NET_ADDR_IPV4 2
#define NET_ADDR_IPV6 10
#define NET_ADDR_TEXT_SIZE 46

/* One resolved address; caller-owned array, cleared before it is filled. */
typedef struct {
    char szAddr[NET_ADDR_TEXT_SIZE]; /* as inet_ntop writes it */
    int family;                      /* 2 IPv4, 10 IPv6 */
} NET_ADDR;

/* The number of interfaces of the class `type` (NET_IF_TYPE, with
 * NET_IF_KEEP_HEARTBEAT or-ed in as wanted), at most `max`, written to
 * `pOut` when it is not NULL. -1 on failure (0x0D00 max below 0 or type 0;
 * 0x0200; the counters' codes). */
int VLIBNetGetInterfaceInfo(NET_IF_INFO *pOut, int max, int type);

/* 1 when the interface is among those VLIBNetGetInterfaceInfo lists for
 * `type`, else 0 (0x0D00 name NULL, 0xBC00 not of the class). */
int net_is_dev_type_match(const char *szName, int type);

/* 1 when the interface is a bridge member (its brport is readable). */
int net_is_bridge_port(const char *szName);

/* A zeroed array of `nItem` records, each marked used; NULL on failure
 * (0x0D00 nItem 0, 0x0200). Freed with net_stat_free. */
NET_STAT *net_stat_init(unsigned nItem);

/* Fills up to `count` records from /proc/net/dev, sorted by name. The
 * number filled, or -1 (0x0D00, 0x0900 unreadable, 0x4000 read error). */
int net_stat_get_all(NET_STAT *pStats, int count);

/* Frees an array of net_stat_init; NULL is accepted. */
void net_stat_free(NET_STAT *pStats);

/* Stores the local ports in use between `low` and `high` (inclusive) of the
 * TCP (`tcp` 1) or UDP sockets, each once, into `pPorts` (*pCount entries of
 * room; afterwards the number stored). 0, or -1 (0x0D00). */
int net_get_port_used_in_range(int *pPorts, int *pCount, int low, int high, int tcp);

/* The host name up to its first dot into `szOut` (at least 64 bytes).
 * 1 copied, 0 empty, -1 on error (0x0D00, 0x0400 lock, 0x8100). */
int net_lnx_get_hostname(char *szOut);

/* The addresses of `szHost`: stores up to `max` of them in `pAddrs` (when
 * not NULL) and returns how many were found; with `count_all` non-zero the
 * addresses beyond `max` are counted too. A name without "." and ":" that
 * DNS does not know is looked up by NetBIOS. Never sets the error state. */
int net_resolve_host(const char *szHost, NET_ADDR *pAddrs, int max, int count_all);

/* net_resolve_host with a port (-1: none) given to the resolver. */
int net_resolve_host_port(const char *szHost, int port, NET_ADDR *pAddrs, int max, int count_all);

/* 1 when a TCP connection to host:port is made within `timeout` seconds
 * (per address tried), else 0. */
int net_is_connected(const char *szHost, int port, int timeout);

/* 1 when fd is set in either set and its socket reports no error. */
int net_socket_is_connected(int fd, fd_set *pRead, fd_set *pWrite);

/* ---- Network configuration files ------------------------------------
 * The DNS list and mode with /etc/resolv.conf, the bridge and address keys
 * of the interface files /etc/sysconfig/network-scripts/ifcfg-<device>, the
 * DHCP-server files of dnsmasq under /etc/dhcpd, and the text checks of
 * IPv4 addresses and netmasks. Interface names and DHCP tags written into
 * paths and files are [A-Za-z0-9_.-] (interfaces 1 to 15 characters, tags
 * 1 to 19), never "." or "..". */

#define NET_RESOLV_CONF "/etc/resolv.conf"
#define NET_RESOLV_STATIC "/etc/resolv.conf.static"
#define NET_RESOLV_PPPOE "/etc/ppp/resolv.conf.pppoe"
#define NET_RESOLV_DHCPC "/etc/dhcpc/resolv.conf"
#define NET_IFCFG_DIR "/etc/sysconfig/network-scripts/"
#define NET_DHCPD_DIR "/etc/dhcpd"

/* The kinds of NET_BRIDGE_CONF. */
typedef enum {
    NET_BRIDGE_PLAIN = 1,     /* a plain interface */
    NET_BRIDGE_BRIDGE = 2,    /* a bridge (PRIMARY its first member) */
    NET_BRIDGE_LOCAL_LAN = 3, /* a bridge on the local LAN */
    NET_BRIDGE_MEMBER = 4     /* a member of the bridge BRIDGE */
} NET_BRIDGE_TYPE;

typedef struct {
    int type;          /* NET_BRIDGE_TYPE */
    char szDevice[16]; /* the interface whose file is written */
    char szName[16];   /* the primary member (2, 3) or the bridge (4) */
} NET_BRIDGE_CONF;

typedef struct {
    int blStatic; /* 1 BOOTPROTO static with IPADDR and NETMASK, 0 dhcp */
    int blOnBoot; /* ONBOOT yes or no */
    char szIP[20];
    char szMask[20];
} NET_IP_CONF;

/* The DHCP-server request; caller-owned. */
typedef struct {
    int lease;           /* seconds, above 0 */
    char szStart[20];    /* range start */
    char szEnd[20];      /* range end */
    char szIf[16];       /* interface */
    char szDomain[4096]; /* search domain, empty for none: [A-Za-z0-9.-] */
    char szDns1[20];     /* first DNS server */
    char szDns2[20];     /* second DNS server, empty for none */
    char szMask[20];     /* netmask */
    char szRouter[20];   /* router */
    char szTag[20];      /* dnsmasq tag */
} NET_DHCP_SERVER_CONF;

/* Reads up to four numbers of a dotted IPv4 text into `values`: each as
 * inet_pton reads it (decimal digits only, no leading zero, at most 255;
 * no sign, blank or line end anywhere). How many were read; 4 on success,
 * exactly when inet_pton takes the text (0x1000 otherwise, except for a
 * text ending at the third dot). */
int net_sep_ip(const char *szText, unsigned int values[4]);

/* 1 for a host address (first number 1..223 but not 127, the others
 * 0..255), else 0 (0x1000). */
int net_is_ip_addr(const char *szText);

/* The prefix length of a contiguous netmask, else 0 (0x1000 for a number
 * above 255 or a hole). */
int net_cal_mask(const unsigned int values[4]);

/* 1 for a valid netmask, rewritten in place as "%d.%d.%d.%d" (never
 * longer); else 0 (0x1000). */
int net_is_ip_mask(char *szText);

/* 2 for an IPv4 literal, 10 for an IPv6 literal, else 0. */
int net_ip_family_get(const char *szText);

/* Sets the bridge keys (and with `pIP` the address keys) of the device's
 * interface file, keeping the old file as <file>.saved. 0, or -1 (0x0D00
 * bad names, type, address or netmask). */
int net_set_bridge_config(const NET_IP_CONF *pIP, const NET_BRIDGE_CONF *pBridge);

/* Writes /etc/dhcpd/dhcpd-<if>-<tag>.info and, when enabled, its .conf.
 * 1, or 0 (0x0D00 for a refused field: no file changed). */
int net_set_dhcp_server_config_files(const NET_DHCP_SERVER_CONF *pConf, int blEnable);

/* The IPv4 address of a logical interface (IPADDR of the DHCP client's
 * lease or of the interface file) into `szOut`. 1, 0 when it is no listed
 * logical interface (szOut cleared), -1 on error (0x0D00). */
int net_lnx_get_ip(const char *szInterface, char *szOut, int size);

/* 1 when the interface file says BOOTPROTO=dhcp, else 0; a file without
 * BOOTPROTO gets BOOTPROTO=static. */
int BlVEMOLnxIsDHCP(const char *szInterface);

#ifdef __cplusplus
}
#endif

#endif

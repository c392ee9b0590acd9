/* The read side of the network library: the interfaces of the box and
 * their addresses, whether an interface belongs to a class, traffic
 * counters, local ports in use, the short host name, the addresses of a
 * host name (DNS first, the NetBIOS name lookup as the fallback) and
 * whether a TCP port of a host can be reached within a time limit.
 *
 * Single-threaded use: VLIBNetGetInterfaceInfo keeps process-wide buffers. */
#ifndef VEMO_NET_H
#define VEMO_NET_H

#include <stdint.h>
#include <sys/select.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface class asked of VLIBNetGetInterfaceInfo. */
typedef enum {
    NET_IF_PHYSICAL = 1,       /* ports: no loopback, point-to-point, bond masters, VLANs */
    NET_IF_LOGICAL = 2,        /* no loopback, point-to-point, bond slaves; VLANs instead
                                  of their parent devices */
    NET_IF_ALL = 3,            /* no loopback and point-to-point only */
    NET_IF_KEEP_HEARTBEAT = 4  /* flag: keep the HA heartbeat interface */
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
    char szName[NET_IF_NAME_SIZE];          /* interface name */
    unsigned char hwAddr[NET_IF_HWADDR_SIZE]; /* hardware address, raw */
    char szIP[NET_IF_IP_SIZE];              /* IPv4 address, dotted */
    int link;                               /* 2 running (IFF_RUNNING), else 0 */
    int flags;                              /* the IFF_* flags */
    char szMask[NET_IF_MASK_SIZE];          /* netmask, dotted */
} NET_IF_INFO;

/* Traffic counters of one interface; arrays from net_stat_init. */
typedef struct {
    int used;                     /* 1 */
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
int net_resolve_host_port(const char *szHost, int port, NET_ADDR *pAddrs, int max,
                          int count_all);

/* 1 when a TCP connection to host:port is made within `timeout` seconds
 * (per address tried), else 0. */
int net_is_connected(const char *szHost, int port, int timeout);

/* 1 when fd is set in either set and its socket reports no error. */
int net_socket_is_connected(int fd, fd_set *pRead, fd_set *pWrite);

#ifdef __cplusplus
}
#endif

#endif

/* The firewall's services and rules. Rules live per network adapter in
 * /etc/firewall/<adapter>.conf ([section] files): "ADAPTER..." sections hold
 * the default "policy", "RULE_<n>" sections the rules, each naming the
 * services it applies to ("SYS:" and a comma-separated list of service ids)
 * or a port text. The services rules can name are 25 built-in ones plus
 * every section of the service definition files (vemo_service_conf.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); no lock is taken around the
 * rule files. */
#ifndef VEMO_FIREWALL_H
#define VEMO_FIREWALL_H

#include "vemo_service_conf.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FIREWALL_CONF_DIR "/etc/firewall"

typedef enum {
    FW_PROTOCOL_NONE = 0,
    FW_PROTOCOL_TCP = 1,
    FW_PROTOCOL_UDP = 2,
    FW_PROTOCOL_ALL = 3 /* tcp and udp */
} FW_PROTOCOL;

/* The ports of one direction of a service: texts "%d" or "%d-%d". */
typedef struct {
    int protocol;   /* FW_PROTOCOL */
    SzList *pPorts; /* NULL when the service has none */
} VEMO_FW_PORTS;

/* One service that rules can name. */
typedef struct _VEMO_FW_SERVICE {
    char szName[64];  /* the service id */
    int enabled;      /* whether the box supports the service */
    int port_forward; /* whether it may be offered for router port forwarding */
    char szTitleSec[64];
    char szTitleKey[128];
    char szTitle[128]; /* empty for built-in services */
    char szDescSec[64];
    char szDescKey[128];
    char szDesc[128]; /* empty for built-in services */
    VEMO_FW_PORTS dst;
    VEMO_FW_PORTS src;
    struct _VEMO_FW_SERVICE *next;
} VEMO_FW_SERVICE;

/* One rule of an adapter. */
typedef struct _VEMO_FW_RULES {
    int id;      /* the n of "RULE_<n>" */
    int enabled; /* 1 when "enabled" is a non-zero number */
    char szSource[128];
    char *szPorts; /* heap text, service ids filtered */
    int protocol;  /* "protocol", 1 when below 1 */
    int allow;
    struct _VEMO_FW_RULES *next;
} VEMO_FW_RULES;

/* The rules of one adapter. */
typedef struct {
    char szAdapter[128];
    int policy;
    VEMO_FW_RULES *pRules; /* in file order */
} FW_ADAPTER_RULES;

/* Builds the service list at the head of *ppList: the services.d sections
 * (last section of the last file first), then the built-in services
 * (telnet last). The number of services, or -1 for a NULL pointer. */
int firewall_service_enum(VEMO_FW_SERVICE **ppList);
/* The first service named szId, or NULL. */
VEMO_FW_SERVICE *firewall_service_find(const char *szId, VEMO_FW_SERVICE *pList);
void firewall_service_list_free(VEMO_FW_SERVICE *pList);

/* Splits a comma-separated list of decimal ports into a new list. 0 or -1. */
int firewall_port_list_parse(const char *szText, SzList **ppPorts);
/* Appends the ports of a service-definition port list to the port set (its
 * protocol becomes that of the last port). 0 or -1. */
int firewall_port_list_from_conf(const VEMO_SERVICE_CONF_PORT *pPorts, VEMO_FW_PORTS *pOut);
/* FW_PROTOCOL of service-definition protocol bits (0 for anything else). */
int firewall_protocol_map(int protocol);

/* Port getters of the built-in services, from /etc/vemoinfo.conf: each
 * fills a new list at *ppPorts, or leaves it unset when the service is off
 * or has no port. 0, or -1 for a NULL argument and for the failures of the
 * WebDAV getters' reads and of allocations. */
int firewall_port_get_vadm_http(SzList **ppPorts);
int firewall_port_get_vadm_https(SzList **ppPorts);
int firewall_port_get_http_extra(SzList **ppPorts);
int firewall_port_get_webdav_http(SzList **ppPorts);
int firewall_port_get_webdav_https(SzList **ppPorts);
int firewall_port_get_ftp(SzList **ppPorts);
int firewall_port_get_mfp(SzList **ppPorts);
int firewall_port_get_ipcam(SzList **ppPorts);
/* Whether port ranges may be listed ("%d-%d" entries): always 1. */
int firewall_port_range_supported(void);

/* Reads <szDir>/<szAdapter>.conf into a new record at *ppRules. The number
 * of rules; 0 (a record without rules) when the adapter has no file; -1 on
 * failure (0x0D00, 0x0100, 0x8000). */
int firewall_rule_get_by_adapter(const char *szDir, const char *szAdapter, FW_ADAPTER_RULES **ppRules);
/* A heap copy of the ports text; a "SYS:" list keeps only the ids the list
 * knows. NULL when none remains or on failure. */
char *firewall_rule_services_filter(const char *szPorts, VEMO_FW_SERVICE *pList);
/* A new zeroed rule with a 1024-byte empty ports text at *ppNode (which must
 * be NULL). 0 or -1. */
int firewall_buf_rule_init(VEMO_FW_RULES **ppNode);
void firewall_buf_rule_free(VEMO_FW_RULES *pList);
void firewall_adapter_rules_free(FW_ADAPTER_RULES *pRules);

/* 1 when a rule of some file of /etc/firewall names the service, 0 when
 * none does, -1 on error (an empty directory included). */
int firewall_serv_check_exist(const char *szId);

/* Reloads the firewall through its start script for the rule directory;
 * options[0] non-zero passes "1", else "0". 0, or -1 when the script cannot
 * be run. */
int firewall_rules_reload(const char *szDir, const int *pOptions);
/* firewall_rules_reload of /etc/firewall with options 0. */
int firewall_rules_reload_default(void);

#ifdef __cplusplus
}
#endif

#endif

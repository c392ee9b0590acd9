/* Service definition files: the extra network services that the system and
 * packages describe in /usr/vemo/etc/services.d and
 * /usr/local/etc/services.d ([section] files, one section per service id,
 * an optional [global] section), their records, the port list texts, and
 * the writing of one service section with its checks, router rule and
 * restarts, plus the snapshots taken around such a change.
 *
 * Port list text: <ports> or <ports>/<protocols>; <ports> is a ','-separated
 * list of <n> or <a>:<b> (decimal digits, at most 65535), <protocols> a
 * ','-separated list of "tcp" and "udp" (both when missing or empty).
 *
 * All records are heap blocks owned by the list that holds them; each list
 * is released with its free function (NULL allowed), which also frees the
 * lists inside. Lists built by the readers run backwards (each new record
 * is put at the head).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SERVICE_CONF_H
#define VEMO_SERVICE_CONF_H

#ifdef __cplusplus
extern "C" {
#endif

/* Location bits: which services.d directory. */
#define SERVICE_CONF_LOC_SYSTEM 0x1  /* /usr/vemo/etc/services.d */
#define SERVICE_CONF_LOC_PACKAGE 0x2 /* /usr/local/etc/services.d */
#define SERVICE_CONF_DIR_SYSTEM "/usr/vemo/etc/services.d"
#define SERVICE_CONF_DIR_PACKAGE "/usr/local/etc/services.d"

/* Protocol bits of a port record. */
#define SERVICE_CONF_PROTO_TCP 0x1
#define SERVICE_CONF_PROTO_UDP 0x2

/* One port or port range. */
typedef struct _VEMO_SERVICE_CONF_PORT {
    int direction; /* 0 source, 1 destination */
    int is_range;  /* 0 single port, 1 range */
    int protocol;  /* bits: 1 tcp, 2 udp (3 both) */
    int begin;     /* the port, or the range's first port */
    int end;       /* the range's last port; 0 for a single port */
    struct _VEMO_SERVICE_CONF_PORT *next;
} VEMO_SERVICE_CONF_PORT;

/* One service section. */
typedef struct _VEMO_SERVICE_CONF_SECTION {
    char szName[256];       /* the section name: the service id */
    char szTitleKeySec[64]; /* "title_key" before its ':' */
    char szTitleKey[128];   /* "title_key" after its ':' */
    char szTitle[128];
    char szDescKeySec[64]; /* "desc_key" before its ':' */
    char szDescKey[128];   /* "desc_key" after its ':' */
    char szDesc[128];
    int port_forward; /* 1 "yes", 0 no */
    VEMO_SERVICE_CONF_PORT *pSrcPorts;
    VEMO_SERVICE_CONF_PORT *pDstPorts; /* never empty in a parsed section */
    struct _VEMO_SERVICE_CONF_SECTION *next;
} VEMO_SERVICE_CONF_SECTION;

/* One parsed file. */
typedef struct _VEMO_SERVICE_CONF {
    int version;            /* [global] "version"; 1 without it; 0 without [global] */
    char szSupportKey[128]; /* [global] "support_key" */
    char szRunKey[128];     /* [global] "run_key" */
    VEMO_SERVICE_CONF_SECTION *pSections;
    struct _VEMO_SERVICE_CONF *next;
} VEMO_SERVICE_CONF;

/* The request of service_conf_section_set and of the snapshot functions,
 * owned by the caller (zero it first). */
typedef struct {
    int restart;             /* 1 no restart, 2 restart afterwards */
    int restart_flags;       /* 1..31: 0x1 reload the firewall, 0x2 re-apply the router rules */
    int mode;                /* 1..3: 1 writes the section, 2 and 3 write nothing */
    int op_flags;            /* 1..31: 0x1 firewall check, 0x2 router rule, 0x4 write the file;
                              * also the sources of the port-conflict check */
    char szFileName[256];    /* the file's name inside the directory */
    char szServiceName[256]; /* the service id */
    int location;            /* 1..3: location bits (3 writes into the system directory) */
} VEMO_SERVICE_CONF_REQ;

/* Reads every file of the selected directories (bit 1 first, then bit 2)
 * and puts one record per readable file at the head of *ppList. The number
 * of files read, or -1 (0x0D00: NULL pointer or no location bit). */
int service_conf_enum(VEMO_SERVICE_CONF **ppList, int location);

/* Parses one file and puts its record at the head of *ppList. 0 or -1. */
int service_conf_get(const char *szPath, VEMO_SERVICE_CONF **ppList);

/* Parses one service section and puts it at the head of *ppList. 0 or -1. */
int service_conf_section_get(const char *szPath, const char *szSection, VEMO_SERVICE_CONF_SECTION **ppList);

/* Parses a port list text into *ppList, which must be empty; `direction` 0
 * source, 1 destination. 0 or -1 (0x0D00 for a malformed text). */
int service_conf_ports_get(const char *szText, int direction, VEMO_SERVICE_CONF_PORT **ppList);

/* Writes a port list back as its ports text ("80,7000:8000") and its
 * protocol text ("tcp", "udp" or "tcp,udp"). 0 or -1 (0x0D00, 0xBF00 when a
 * text does not fit its buffer). */
int service_conf_ports_to_str(const VEMO_SERVICE_CONF_PORT *pList, char *szPorts, int cbPorts, char *szProtocols,
                              int cbProtocols);

/* Checks a port record and puts a copy at the head of *ppList. 0 or -1. */
int service_compose_port_info(const VEMO_SERVICE_CONF_PORT *pPort, VEMO_SERVICE_CONF_PORT **ppList);

/* Puts a deep copy of the section (port lists in their order) at the head
 * of *ppList. 0 or -1. */
int service_compose_section_info(const VEMO_SERVICE_CONF_SECTION *pSection, VEMO_SERVICE_CONF_SECTION **ppList);

void service_conf_port_list_free(VEMO_SERVICE_CONF_PORT *pList);
void service_conf_section_list_free(VEMO_SERVICE_CONF_SECTION *pList);
void service_conf_list_free(VEMO_SERVICE_CONF *pList);

/* Checks one service section against the ports in use elsewhere and, as
 * the request's operation flags say, writes it into its file (values in
 * double quotes), checks the firewall rules, sets the router rule and
 * restarts what the restart flags name. 0 or -1. A file this call created
 * is removed again when the call fails. */
int service_conf_section_set(const VEMO_SERVICE_CONF_REQ *pReq, const VEMO_SERVICE_CONF_SECTION *pSection);

/* The restart step: 0x1 reloads the firewall rules, 0x2 runs
 * "vemoroutertool --hup"; either reloads the relay daemon. 0 or -1. */
int service_conf_serv_restart(int restart_flags);

/* Copy to "<path>.tmp.<pid>", move back, and delete the copies of the paths
 * the request's operation flags touch: 0x4 the services.d directory of the
 * location (exactly 1 or 2), 0x1 /etc/firewall, 0x2
 * /etc/portforward/rule.conf. 0 or -1. */
int service_conf_snapshot(const VEMO_SERVICE_CONF_REQ *pReq);
int service_conf_rollback(const VEMO_SERVICE_CONF_REQ *pReq);
int service_conf_snapshot_discard(const VEMO_SERVICE_CONF_REQ *pReq);

#ifdef __cplusplus
}
#endif

#endif

/* Daemon control by service bits: the one way the SDK stops, starts,
 * restarts and reloads the daemons of the box.
 *
 * VLIBNetService works through a fixed table of daemons in a fixed order,
 * each through its start script under /usr/vemo/etc/rc.d/ (run with one word,
 * without a shell) or a signal or tool for a reload, and returns the
 * NET_SERVICE_RESULT bits of the daemons it acted on successfully. With a
 * change description it also acts on the daemons that depend on the change
 * and runs the "service" plug-in scripts before and after. All callers are
 * serialised by the lock file /tmp/lock/lock_srvmgr.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); processes as said above. */
#ifndef VEMO_NETSERVICE_H
#define VEMO_NETSERVICE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The service bits: one per daemon. */
typedef unsigned int NET_SERVICE_MASK;

#define NET_SERVICE_AFP 0x1U     /* AFP server, S81atalk.sh */
#define NET_SERVICE_VEMODMS 0x2U /* media server, S86vemodms.sh */
#define NET_SERVICE_SMB 0x4U     /* Samba, S80samba.sh */
#define NET_SERVICE_CROND 0x8U   /* cron daemon, S04crond.sh */
#define NET_SERVICE_FTP 0x10U    /* FTP server, S99ftpd.sh */
#define NET_SERVICE_DATABASE                                                              \
    0x20U                                  /* database group: surveillance, media server, \
                                              indexing, log daemon, S20pgsql.sh, S21mysql.sh */
#define NET_SERVICE_HTTPD_USER 0x40U       /* user web server, S97apache-user.sh */
#define NET_SERVICE_THUMBD 0x80U           /* thumbnail daemon, S77vemomkthumbd.sh */
#define NET_SERVICE_BACKUP 0x100U          /* backup tasks and network backup */
#define NET_SERVICE_SPARE1 0x200U          /* no daemon */
#define NET_SERVICE_PRINT 0x400U           /* printing, S55cupsd.sh and S56gcpd.sh */
#define NET_SERVICE_SPARE2 0x800U          /* no daemon */
#define NET_SERVICE_INDEXD 0x1000U         /* indexing daemon, S66vemoindexd.sh */
#define NET_SERVICE_SURVEILLANCE 0x2000U   /* surveillance, S82surveillance.sh */
#define NET_SERVICE_FLVD 0x4000U           /* video conversion daemon, S88vemomkflvd.sh */
#define NET_SERVICE_NFS 0x8000U            /* NFS server, S83nfsd.sh */
#define NET_SERVICE_RECOVER_MARK 0x10000U  /* recovery marker files */
#define NET_SERVICE_AVAHI 0x20000U         /* avahi, S99avahi.sh */
#define NET_SERVICE_RELAYD 0x40000U        /* relay daemon, S13vemorelayd.sh */
#define NET_SERVICE_LOGD 0x80000U          /* log daemon, S23vemologd.sh */
#define NET_SERVICE_ISCSI 0x100000U        /* iSCSI target, S78iscsitrg.sh */
#define NET_SERVICE_PPPOE_RELAY 0x200000U  /* PPPoE relay, S02pppoerelay.sh */
#define NET_SERVICE_HTTPD_WEBDAV 0x400000U /* WebDAV web server, S97apache-webdav.sh */
#define NET_SERVICE_NSLCD 0x800000U        /* LDAP client daemon, S11nslcd.sh */
#define NET_SERVICE_SLAPD 0x2000000U       /* LDAP server, S10slapd.sh */
#define NET_SERVICE_SFTP 0x4000000U        /* SFTP service */
#define NET_SERVICE_HTTPD_SYS 0x80000000U  /* system web server, S97apache-sys.sh */

/* The action. Other values are accepted and act on nothing. */
typedef enum {
    NET_SERVICE_STOP = 1,
    NET_SERVICE_START = 2,
    NET_SERVICE_RESTART = 3,
    NET_SERVICE_RELOAD = 4
} NET_SERVICE_ACTION;

/* The bits of the daemons acted on, numbered apart from the mask. */
typedef unsigned int NET_SERVICE_RESULT;

#define NET_SERVICE_DONE_AFP 0x1U
#define NET_SERVICE_DONE_SMB 0x4U
#define NET_SERVICE_DONE_FTP 0x8U
#define NET_SERVICE_DONE_MYSQL 0x10U
#define NET_SERVICE_DONE_PGSQL 0x20U
#define NET_SERVICE_DONE_SPARE1 0x40U
#define NET_SERVICE_DONE_BACKUP 0x80U
#define NET_SERVICE_DONE_VEMODMS 0x100U
#define NET_SERVICE_DONE_HTTPD 0x200U /* any of the three web servers */
#define NET_SERVICE_DONE_PRINT 0x800U
#define NET_SERVICE_DONE_SPARE2 0x1000U
#define NET_SERVICE_DONE_INDEXD 0x2000U
#define NET_SERVICE_DONE_CROND 0x4000U
#define NET_SERVICE_DONE_THUMBD 0x8000U
#define NET_SERVICE_DONE_SURVEILLANCE 0x10000U
#define NET_SERVICE_DONE_FLVD 0x20000U
#define NET_SERVICE_DONE_NFS 0x40000U
#define NET_SERVICE_DONE_AVAHI 0x80000U
#define NET_SERVICE_DONE_RELAYD 0x100000U
#define NET_SERVICE_DONE_LOGD 0x200000U
#define NET_SERVICE_DONE_ISCSI 0x400000U
#define NET_SERVICE_DONE_PPPOE_RELAY 0x800000U
#define NET_SERVICE_DONE_NSLCD 0x1000000U
#define NET_SERVICE_DONE_SLAPD 0x8000000U
#define NET_SERVICE_DONE_SFTP 0x10000000U

/* The change flags of NET_SERVICE_CHANGE_INFO and the daemons each adds. */
typedef enum {
    NET_SERVICE_CHANGE_IP = 1,       /* AFP, SMB, FTP, AVAHI, RELAYD, ISCSI, PPPOE_RELAY */
    NET_SERVICE_CHANGE_HOSTNAME = 2, /* AFP, SMB, AVAHI, PPPOE_RELAY */
    NET_SERVICE_CHANGE_MTU = 4       /* nearly every daemon */
} NET_SERVICE_CHANGE;

#define NET_SERVICE_CHANGE_IP_MASK 0x360015U
#define NET_SERVICE_CHANGE_HOSTNAME_MASK 0x220005U
#define NET_SERVICE_CHANGE_MTU_MASK 0x7c7fd7fdU

/* A network change described by the caller. The first three words are not
 * read by the daemon control. */
typedef struct {
    unsigned int reserved[3];
    int changeFlags; /* NET_SERVICE_CHANGE bits */
} NET_SERVICE_CHANGE_INFO;

/* Stops, starts, restarts or reloads the daemons of `mask` (plus those that
 * the change in `pInfo` concerns; pInfo may be NULL). The NET_SERVICE_RESULT
 * bits of the daemons acted on (0 or more), or -1 for a bad parameter (mask 0
 * and no change, 0x0D00), a lock not obtained within 5 seconds, or a failed
 * plug-in initialisation. */
int VLIBNetService(NET_SERVICE_MASK mask, NET_SERVICE_ACTION action, const NET_SERVICE_CHANGE_INFO *pInfo);

/* Reloads the file services AFP, SMB, FTP, NFS and SFTP: VLIBNetService with
 * the mask 0x4008015, NET_SERVICE_RELOAD and no change. */
int VEMOFileServiceReload(void);

#ifdef __cplusplus
}
#endif

#endif

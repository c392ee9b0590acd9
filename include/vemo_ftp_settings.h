/* FTP and SFTP settings and the SFTP service.
 *
 * The FTP and SFTP daemons are configured through keys of /etc/vemoinfo.conf
 * and the list of chroot users /usr/vemo/etc/ftpchroot.conf (one user name a
 * line; '#' lines and empty lines skipped; a name with a backslash is a
 * domain user). SFTP runs inside the SSH daemon on port 22, or as its own
 * daemon on another port.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_FTP_SETTINGS_H
#define VEMO_FTP_SETTINGS_H

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FTP_CHROOT_CONF "/usr/vemo/etc/ftpchroot.conf"

/* Actions of ftputil_sftp_service. */
#define SFTP_SERVICE_RELOAD 0
#define SFTP_SERVICE_START 1
#define SFTP_SERVICE_STOP 2
#define SFTP_SERVICE_RESTART 3

/* Parts of ftputil_sftp_config_get. */
#define SFTP_CONFIG_BASIC 0x1
#define SFTP_CONFIG_CHROOT_USERS 0x2

/* The secure connections FTP accepts. */
typedef enum {
    FTP_SSL_NOT_RUNNING = 0, /* FTP does not run */
    FTP_SSL_PLAIN_ONLY = 1,  /* plain connections only */
    FTP_SSL_SECURE_ONLY = 2, /* secure connections only */
    FTP_SSL_BOTH = 3         /* both */
} FTP_SSL_MODE;

#define FTP_PORT_SIZE 8
#define FTP_ANONYMOUS_ROOT_SIZE 492

/* The FTP settings; caller-owned, cleared by ftputil_ftp_config_get. The
 * /etc/vemoinfo.conf key of each field is named beside it. */
typedef struct {
    char szPort[FTP_PORT_SIZE];                    /* ftpport; "21" when empty */
    char szAnonymousRoot[FTP_ANONYMOUS_ROOT_SIZE]; /* ftpanonymousroot */
    int externalIP;                                /* ftp_trans_ext_ip is yes */
    int flowControl;                               /* ftpflowcontrol is yes */
    long maxUploadRate;                            /* ftpmaxuploadrate */
    long maxDownloadRate;                          /* ftpmaxdownloadrate */
    int anonymousLogin;                            /* ftpanonymouslogin is yes */
    int anonymousChroot;                           /* ftpanonymouschroot is yes */
    int lowPort;                                   /* ftplowport */
    int highPort;                                  /* ftphighport */
    int sslMode;                                   /* FTP_SSL_MODE */
    int utf8;                                      /* ftpsupportutf8 is yes */
    int maxConnPerIP;                              /* ftpmaxconnperip */
    int xferLog;                                   /* ftpxferlog is yes */
    int fxp;                                       /* ftp_enable_fxp is yes */
    int userChroot;                                /* ftpUserChroot is yes */
} FTP_CONFIG;

/* The SFTP settings; caller-owned, to start zeroed, released with
 * ftputil_sftp_config_free. */
typedef struct {
    int enabled;           /* runsftp is yes */
    int userChroot;        /* as FTP_CONFIG */
    int anonymousLogin;    /* as FTP_CONFIG */
    int anonymousChroot;   /* as FTP_CONFIG */
    int xferLog;           /* as FTP_CONFIG */
    int port;              /* sftpPort; 22 when 0 or missing */
    char *szAnonymousRoot; /* heap copy of the FTP anonymous root, NULL when empty */
    SzList *pChrootUsers;  /* the chroot users, or NULL */
} SFTP_CONFIG;

/* Reads the FTP settings. 0, or -1 when a read of /etc/vemoinfo.conf fails
 * (missing file, value too long for its field); the record may then be
 * partly filled. */
int ftputil_ftp_config_get(FTP_CONFIG *config);

/* ftptimeout when it lies in 1..7200, else 300. */
int ftputil_ftp_timeout_get(void);

/* 1 when ftp_enable_fips is yes, 0 when not, -1 when it cannot be read. */
int ftputil_ftp_fips_enabled(void);

/* 1 when ftp_enable_ascii_mode is yes, else 0. */
int ftputil_ftp_ascii_mode_enabled(void);

/* 1 when ftp_enable_umask is yes, else 0. */
int ftputil_ftp_umask_enabled(void);

/* The default passive-port range into range[0] (low) and range[1] (high).
 * 0, or -1 (0x0D00 range NULL). */
int ftputil_default_pasv_port_get(int range[2]);

/* Appends the chroot users to the list (domain users only when user homes
 * are enabled). The number of names in the list, 0 when the file does not
 * exist, -1 on error. */
int ftputil_chroot_user_enum(SzList **ppUsers);

/* Fills the parts (SFTP_CONFIG_BASIC, SFTP_CONFIG_CHROOT_USERS) of the
 * record. 0, or -1 (the record is then released). A chroot list that
 * cannot be made leaves the list NULL and still gives 0. */
int ftputil_sftp_config_get(int parts, SFTP_CONFIG *config);

/* The basic SFTP fields. 0, or -1. */
int ftputil_sftp_config_basic_get(SFTP_CONFIG *config);

/* Frees the anonymous root and the list and clears the record; NULL is
 * accepted. */
void ftputil_sftp_config_free(SFTP_CONFIG *config);

/* Reloads (0), starts (1), stops (2) or restarts (3) the SFTP service.
 * 0, or -1. */
int ftputil_sftp_service(int action);

/* Sends SIGHUP to the processes of the stand-alone SFTP daemon. 0, or -1
 * when the process list cannot be read. */
int ftputil_sftp_reload(void);

/* 1 when SFTP is enabled and its daemon is alive, else 0. */
int ftputil_sftp_is_running(void);

#ifdef __cplusplus
}
#endif

#endif

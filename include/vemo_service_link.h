/* The built-in services' table and their links: the service table, and
 * the links /var/services/<name> that point daemons at the folder in use.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SERVICE_LINK_H
#define VEMO_SERVICE_LINK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Ids of the built-in services (rows of the service table). */
typedef enum {
    SERV_SHARE_ID_WEB = 1,
    SERV_SHARE_ID_PHOTO = 2,
    SERV_SHARE_ID_NETBACKUP = 3,
    SERV_SHARE_ID_DOWNLOAD = 4,
    SERV_SHARE_ID_VIDEO = 5,
    SERV_SHARE_ID_MUSIC = 6,
    SERV_SHARE_ID_MYSQL = 7,
    SERV_SHARE_ID_SPOOL = 8,
    SERV_SHARE_ID_SURVEILLANCE = 9,
    SERV_SHARE_ID_HOMES = 10,
    SERV_SHARE_ID_PGSQL = 11
} SERV_SHARE_ID;
#define SERV_SHARE_ID_MAX 11

/* Where a service's data lives relative to a volume. */
typedef enum {
    SERVICE_DIR_HIDDEN = 0,  /* "@<name>" */
    SERVICE_DIR_SHARE = 1,   /* the system shared folder of the service */
    SERVICE_DIR_DATABASE = 2 /* "@database/<name>" */
} SERVICE_DIR_KIND;

#define VEMO_SERVICES_DIR "/var/services"

/* One row of the service table, copied out to the caller. Fields marked
 * "filled" are set by service_setting_get. */
typedef struct {
    int id;       /* SERV_SHARE_ID */
    int blLinkOk; /* filled: the link points at an existing directory */
    char szName[52];
    char szLinkPath[104];
    char szLinkTarget[52]; /* filled: what the link points at */
    char szVolume[52];     /* filled: the volume part of the link target */
    char szDir[128];       /* filled: the data folder relative to a volume */
    int blSupported;       /* the box supports the service */
    int kind;              /* SERVICE_DIR_KIND */
    int flag;              /* kept for callers; not read here */
    int volTypes;          /* VOLUME_TYPE bits of volumes that may hold the data (0 = 1) */
    int excludedFs;        /* FS_TYPE bits of file systems that may not hold it */
    int blExternal;        /* filled: the linked volume is a USB or eSATA volume */
} VEMO_SERVICE_SETTING;

/* The service id of a built-in service's share ("web", "photo",
 * "NetBackup", "video", "music", "surveillance", any case) when the box
 * supports the service; 0 for other names, unsupported services and
 * "homes" (an empty or missing name also sets 0x0D00). */
int service_id_get(const char *szShareName);
/* The row of id 1..11 into *pServ with its filled fields. 1 when the link
 * is ok, 0 when not, -1 (0x0D00). */
int service_setting_get(int id, VEMO_SERVICE_SETTING *pServ);
/* Points the service's link at szTarget (making /var/services when it is
 * missing). 0, or -1. */
int VEMOServiceLinkSet(int id, const char *szTarget);
/* Removes the service's link (a missing one is fine). 0, or -1. */
int VEMOServiceLinkRemove(int id);
/* After a share rename or move: the old name's service loses its link, the
 * new name's service links to szNewPath. 0 (failures logged), or -1 with
 * 0x0D00 for a NULL argument. */
int VEMOServiceShareUpdate(const char *szOldName, const char *szNewName, const char *szNewPath);
/* Reads a link into szTarget and its volume into szVolume. 1 when it
 * points at an existing directory, 0 when it is missing or points at no
 * directory, -1 (0x0D00, 0xE200 no link, 0x8000, 0x0200). */
int service_volume_getby_link(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume, int cbVolume);

#ifdef __cplusplus
}
#endif

#endif

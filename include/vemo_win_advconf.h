/* The Samba advanced options: the [global] section of
 * /usr/vemo/etc/smbinfo.conf, read into and written from VEMO_WIN_ADVCONF.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_WIN_ADVCONF_H
#define VEMO_WIN_ADVCONF_H

#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_SMBINFO_CONF "/usr/vemo/etc/smbinfo.conf"
#define VEMO_SMBINFO_CONF_TMP "/usr/vemo/etc/smbinfo.conf.tmp"
#define VEMO_WIN_ADVCONF_TEXT_SIZE 1024

/* Caller-owned; each field with its smbinfo.conf key. Flags read 1 when
 * the value is exactly "yes" and are written "yes"/"no". */
typedef struct {
    int blFollowSymlinks;                           /* "follow symlinks" (share part) */
    int blWideLinks;                                /* "wide links", also "allow insecure widelinks" (share) */
    int blMsdfsRoot;                                /* "msdfs root" (share) */
    int logLevel;                                   /* "log level" (share) */
    int blEnableVetoFiles;                          /* "enable veto files" (share) */
    char szVetoFiles[VEMO_WIN_ADVCONF_TEXT_SIZE];   /* "veto files" (share) */
    int blServerSigning;                            /* "server signing" (domain part) */
    int blDirsort;                                  /* "vfs objects" is exactly "dirsort" (share) */
    int blEnableNt4Enum;                            /* "enable nt4 enum" (domain) */
    int blResetOnZeroVc;                            /* "reset on zero vc" (share) */
    int blAdvancedDomainOption;                     /* "advanced_domain_option" (domain) */
    int winbindExpandGroups;                        /* "winbind expand groups": 1..99, else 1 (domain) */
    char szRegisterNic[VEMO_WIN_ADVCONF_TEXT_SIZE]; /* "register nic": interfaces by ',' (domain) */
} VEMO_WIN_ADVCONF;

typedef enum {
    VEMO_WIN_ADVCONF_SHARE = 1,
    VEMO_WIN_ADVCONF_DOMAIN = 2,
    VEMO_WIN_ADVCONF_ALL = 3
} VEMO_WIN_ADVCONF_PART;

/* Clears the record and fills it from the file; a missing file or section
 * leaves it cleared. 0, or -1 (0x0D00, 0x0200). */
int wins_get_advconf(VEMO_WIN_ADVCONF *pConf);
/* Writes the chosen part into the file (other keys kept) through
 * smbinfo.conf.tmp and a rename. 0, or -1 (the old file then unchanged). */
int wins_set_advconf(VEMO_WIN_ADVCONF conf, int part);
/* Keeps in *ppList only the names of existing logical interfaces (at most
 * 32 asked for). The number kept, or -1 (0x0D00). */
int wins_check_nic(SzList **ppList);

/* The two halves of the writer and the reader's test. 0, or -1 (0x2A00). */
int wins_advconf_share_set(const VEMO_WIN_ADVCONF *pConf, SzHash **ppHash);
int wins_advconf_domain_set(const VEMO_WIN_ADVCONF *pConf, SzHash **ppHash);
/* 1 when the key holds exactly szText, else 0. */
int wins_advconf_is(const SzHash *pHash, const char *szKey, const char *szText);

#ifdef __cplusplus
}
#endif

#endif

/* User accounts: the VEMOUSER record and its lookups by name and by uid,
 * the expiry test, the SMB password hashes, and the local user cache
 * behind them.
 *
 * Local accounts are answered from the user cache: six Berkeley DB files
 * /tmp/.db.user.<kind>.3810 built from /etc/passwd, /etc/shadow,
 * /etc/vemouser.conf, /usr/vemo/etc/private/smbpasswd and
 * /etc/vemoappprivilege.conf (keys: the UTF-8 upper-cased name with its
 * NUL), rebuilt when a source changes. Domain ("DOM\name") and LDAP
 * ("name@x") accounts, and uids the cache lacks, are answered by the C
 * library's name service. A missing user is told by 0x1D00.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the local lookups hold the
 * lock bit FILE_LOCK_PW (shared), a rebuild renames finished files into place
 * (holding FILE_LOCK_PW shared, and only a build of the sources as they are then),
 * and user_check_expired sets the whole process's TZ from /etc/TZ. */
#ifndef VEMO_USER_H
#define VEMO_USER_H

#include <stddef.h>
#include <stdint.h>

#include "vlibc_bdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of an account, taken from its name alone. */
typedef enum {
    VEMO_USER_NONE = 0,   /* no name */
    VEMO_USER_LOCAL = 1,  /* neither a backslash nor an '@' */
    VEMO_USER_DOMAIN = 2, /* holds a backslash (tested first) */
    VEMO_USER_LDAP = 8,   /* holds an '@' */
    VEMO_USER_ANY = 0xb   /* mask of every kind */
} VEMO_USER_TYPE;

/* One heap block: this header, then the six texts with their NULs in the
 * order name, password hash, full name, home, shell, misc text. An absent
 * text points at the block's last byte, a NUL. Freed with user_free. */
typedef struct {
    char *szName;   /* as stored (passwd spelling; domain names with the backslash) */
    char *szPasswd; /* the shadow record's password hash; empty when none */
    uint32_t uid;
    uint32_t gid;
    char *szFullName; /* gecos, decoded (";," -> ':', ";;" -> ';') for cached users */
    char *szHome;
    char *szShell;
    int32_t expireDay;  /* days since 1970-01-01; -1 never expires */
    int32_t blNoChange; /* 1 when the password may not be changed now */
    char *szMisc;       /* the free text of the user's /etc/vemouser.conf line */
    VEMO_USER_TYPE type;
    int32_t miscNum; /* the number of that line; 0 when none */
    int32_t cbSize;  /* bytes allocated for the whole block */
} VEMOUSER;

/* Packs the values into *ppUser (allocated or grown; the block may move).
 * szName is required and not empty; the other texts may be NULL; no text
 * may lie inside the existing block. 0, or -1 (0x0D00, 0x0200; the caller's
 * block then stays as it was). */
int user_alloc(VEMOUSER **ppUser, const char *szName, const char *szPasswd, uint32_t uid, uint32_t gid,
               const char *szFullName, const char *szHome, const char *szShell, int expireDay, int blNoChange,
               const char *szMisc);
/* Frees a record (or any single block of this module); NULL is ignored. */
void user_free(void *pUser);
/* The kind of the name (VEMO_USER_NONE for NULL or empty). */
VEMO_USER_TYPE user_type_get(const char *szUserName);

/* Looks the user up by name into a new record in *ppUser (which must hold
 * no record). 0, or -1: 0x0D00, 0x1D00 no such user, 0x0400/0x0500 lock_pw,
 * 0x0900 cache, 0x0200, 0x2A00 name service error, 0x4000/0x1A00 bad
 * stored line. */
int user_get(const char *szUserName, VEMOUSER **ppUser);
/* The same by uid: the cache first, then the name service. */
int user_get_by_uid(unsigned int uid, VEMOUSER **ppUser);

/* 1 when an account with this expiry day has expired at the local midnight
 * of /etc/TZ that ends the day, else 0 (never for a negative day). Sets TZ
 * in the environment. */
int user_check_expired(int expireDay);
/* 1 expired, 0 not, -1 when the name is NULL or the lookup fails. */
int user_check_expired_by_name(const char *szUserName);

/* The LM and NT hashes of the user's smbpasswd line as 32 hexadecimal
 * digits; both sizes must be 33. 0, or -1 (0x0D00, 0x1D00, 0x4000, ...). */
int user_smb_hash_get(const char *szUserName, char *szLM, size_t cbLM, char *szNT, size_t cbNT);

/* ---- The local user cache --------------------------------------------- */

#define VEMO_USER_DB_BASE "/tmp/.db.user"

/* The six open files of the cache, in this order. Opened by user_db_open,
 * closed and freed by user_db_close. */
typedef struct {
    BdbHandle *pName;         /* .name.3810: upper name -> passwd line */
    BdbHandle *pUid;          /* .uid.3810: "%016u" uid -> upper name (duplicates) */
    BdbHandle *pSmb;          /* .smb.3810: upper name -> smbpasswd line */
    BdbHandle *pMisc;         /* .misc.3810: upper name -> vemouser.conf line */
    BdbHandle *pShadow;       /* .shadow.3810: upper name -> shadow line */
    BdbHandle *pAppPrivilege; /* .appprivilege.3810: upper name -> packed SzList */
} VEMO_USER_DB;

/* Opens the live cache, building or refreshing it first as needed; NULL
 * on failure. Callers hold lock_pw shared around open, use and close. */
VEMO_USER_DB *user_db_open(void);
/* Closes every handle and frees the set; NULL is ignored. */
void user_db_close(VEMO_USER_DB *pDb);
/* Rebuilds or reopens the set when a file is missing, small, marked
 * deprecated or older than its source. -1 error, 0 nothing to do, 1 rebuilt
 * or reopened (*ppDb replaced). */
int user_db_check_and_rebuild(VEMO_USER_DB **ppDb);
/* Builds a fresh set in a private directory and renames it over the live
 * files. 0, or -1 (the live files stay as they were when the build fails). */
int VEMOUserDBRebuild(void);
/* Opens the six files under szBase into *ppDb (the old set is closed).
 * Under any base but the live one missing files are created and built
 * (answer 1; a failed build removes them and answers -1, *ppDb unchanged).
 * 0 when existing files were opened; -1 on failure, also when a live file
 * is missing (0x0700: live files are made only by VEMOUserDBRebuild). */
int VEMOUserDBOpenFile(VEMO_USER_DB **ppDb, const char *szBase);
/* Fills freshly created files from the sources. 0, or -1. */
int user_db_build(VEMO_USER_DB *pDb);

#ifdef __cplusplus
}
#endif

#endif

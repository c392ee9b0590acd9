/* Valid-user lists of share sections and the stored spelling of names.
 *
 * A list is normalised: "nobody" and repeats dropped, unknown names
 * dropped, each kept name in its stored spelling, groups as "@name"; the
 * result is one heap text of names joined by ',' in the caller's growing
 * buffer (pointer and size by reference, freed by the caller).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_VALID_USER_H
#define VEMO_VALID_USER_H

#include <stddef.h>
#include <stdint.h>

#include <sqlite3.h>

#include "vemo_group.h"
#include "vemo_user.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The record other programs write into the cache name files: a 4-byte
 * time; a cache whose record is absent or older than 300 s is stale for
 * domain names. */
#define VEMO_BDB_KEY_EXPIRE_TIME "#VEMO@EXPIRE@TIME" /* stored with its NUL */
/* The domain user database. */
#define VEMO_DOMAIN_USER_DB "/usr/vemo/etc/private/.db.domain_user"

/* Normalises the comma-separated list szList into *ppOut of *pcbOut bytes.
 * pGroupDb may be NULL (a group then fails with 0x4000). 0, or -1 (0x0D00,
 * 0x0200, 0x4000, 0x8000). */
int VEMOUserGetValidUserList2(const char *szList, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb,
                              VEMO_USER_DB *pUserDb);
/* The same for a NULL-terminated array of names, against the user cache it
 * opens itself (0x0900) and no group cache. */
int user_get_valid_user_list(const char **pszNames, char **ppOut, size_t *pcbOut);
/* The common core of both. */
int user_valid_user_list_build(const char **pszNames, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb,
                               VEMO_USER_DB *pUserDb);

/* 1 when the upper-cased name (cchName bytes without NUL) is a user of the
 * cache (domain names: of the domain user database), its stored spelling
 * copied to szOut (which may be NULL with cbOut 0); else 0 (0x1D00). */
int user_db_check_exists(VEMO_USER_DB *pUserDb, const char *szUpperName, size_t cchName, char *szOut, size_t cbOut);
/* The same for an upper-cased group name without its '@' (0x1800). */
int group_db_check_exists(VEMO_GROUP_DB *pGroupDb, const char *szUpperName, size_t cchName, char *szOut, size_t cbOut);
/* 0 with the stored spelling of the name in szOut, -1 otherwise (szOut
 * cleared). */
int USERGetRealUsername(const char *szName, char *szOut, size_t cbOut);
/* 1 when the domain name "DOM\name" is in the table DOM of the open domain
 * user database (without regard to case), its spelling there copied out;
 * 0 when not; -1 for bad arguments (0x0D00). */
int wins_db_check_domain_user_exist(sqlite3 *pDomainDb, const char *szName, char *szRealName, size_t cbRealName);
/* 1 when the cache file's "#VEMO@EXPIRE@TIME" is absent or more than 300 s
 * away from now, 0 when fresh or unreadable (0x0D00 for NULL). */
int wins_bdb_is_need_to_rebuild(BdbHandle *pDb);
/* Reads "#VEMO@EXPIRE@TIME" into *pTime. 0, or -1 (0x2000 absent, 0x4000
 * not a 4-byte value). */
int wins_bdb_expire_time_get(BdbHandle *pDb, uint32_t *pTime);

#ifdef __cplusplus
}
#endif

#endif

/* The user-home service: whether a path lies in a user's home folder inside
 * the "homes" share (or below /var/services/homes), and whose, and whether
 * the service is enabled for a kind of user.
 *
 * Layouts after the volume part of a path: homes/<user>/... for local
 * users, homes/@DH-<domain>/<n>/<user>-<m>/... for domain users and
 * homes/@LH-<domain>/<n>/<user>-<m>/... for LDAP users.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SERVICE_HOME_H
#define VEMO_SERVICE_HOME_H

#include "vlibc_szhash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The link through which the homes share is reached. */
#define SZ_SERVICE_HOMES_LINK "/var/services/homes"
/* The keys of the table handed to service_home_check_result_alloc. */
#define SZK_SERVICE_HOME_USER_NAME "user name"
#define SZK_SERVICE_HOME_HOME_PATH "home path"

/* One heap block: this header, then the user name and the home path with
 * their NULs (the two pointers point into the block). Released with
 * service_home_check_result_free. */
typedef struct {
    int cbSize;        /* the whole block in bytes */
    int blCheckShare;  /* as passed to the check */
    int blCheckUser;   /* as passed */
    int userType;      /* VEMO_USER_TYPE: 1 local, 2 domain, 8 LDAP */
    char *szUserName;  /* "alice", "DOM\\bob", "bob@DOM" */
    char *szHomePath;  /* "/var/services/homes/..." */
    int blHomeEnabled; /* service_user_home_is_enabled for the type, no uid */
    int blExpired;     /* 1 when the user check found the account expired */
} SERVICE_HOME_CHECK_RESULT;

/* 1 when the absolute path lies in a user's home, 0 when not, -1 on error.
 * With blCheckShare the "homes" share's folder and the service's switch are
 * consulted, with blCheckUser the account (it must exist and have that
 * home). Whenever a user name could be derived from the path a result block
 * is handed back in *ppResult, whatever the answer (a block already there is
 * reused, grown as needed); the caller releases it. */
int service_home_path_check(const char *szPath, int blCheckShare, int blCheckUser,
                            SERVICE_HOME_CHECK_RESULT **ppResult);
/* Makes or grows *ppResult for the "user name" and "home path" of the
 * table and fills it (flags and types 0). 0, or -1 (0x0D00, 0x0200). */
int service_home_check_result_alloc(SERVICE_HOME_CHECK_RESULT **ppResult, const SzHash *pszConf);
/* Releases a result block; NULL is allowed. */
void service_home_check_result_free(SERVICE_HOME_CHECK_RESULT *pResult);
/* 1 when the home service is enabled for that kind of user (and, for a
 * local user whose uid is given, for that uid), else 0. */
int service_user_home_is_enabled(int userType, const unsigned int *pUid);

#ifdef __cplusplus
}
#endif

#endif

/* The user record handed to callers, and the lookup by uid.
 *
 * VEMOUSER is one heap block: the header below followed by its texts (name,
 * password hash, full name, home, shell, misc text, each with its NUL). An
 * absent text points at the block's last byte, so every text pointer is
 * valid. The caller frees the record with user_free. */
#ifndef VEMO_USER_H
#define VEMO_USER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of an account, from its name. */
typedef enum {
    VEMO_USER_TYPE_NONE = 0,
    VEMO_USER_TYPE_LOCAL = 1,
    VEMO_USER_TYPE_DOMAIN = 2,  /* the name holds a backslash */
    VEMO_USER_TYPE_LDAP = 8,    /* the name holds an "@" */
    VEMO_USER_TYPE_ANY = 0xb
} VEMO_USER_TYPE;

typedef struct {
    char *szName;          /* account name */
    char *szPassword;      /* password hash; empty when there is none */
    uint32_t uid;
    uint32_t gid;
    char *szFullName;      /* the comment (gecos) field */
    char *szHome;          /* home directory */
    char *szShell;         /* login shell */
    int32_t expireDay;     /* days since 1970-01-01; -1 never */
    int32_t noChange;      /* 1 when the password may not be changed now */
    char *szMisc;          /* free text of /etc/vemouser.conf; empty when none */
    VEMO_USER_TYPE type;
    int32_t miscNumber;    /* line number in /etc/vemouser.conf; 0 when none */
    int32_t cbBlock;       /* bytes allocated for the whole block */
} VEMOUSER;

/* Looks the user of `uid` up; on success *ppUser holds a new record. 0, or
 * -1 (0x0D00 no out pointer, 0x1D00 no such user, 0x2A00 the name service
 * failed, 0x0200 out of memory). */
int user_get_by_uid(uint32_t uid, VEMOUSER **ppUser);

/* Frees a record; NULL is ignored. */
void user_free(VEMOUSER *pUser);

#ifdef __cplusplus
}
#endif

#endif

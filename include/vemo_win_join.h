/* Windows-domain membership: joining an Active Directory or NT4-style
 * domain and going back to a workgroup, the Samba configuration and join
 * commands behind it, the Kerberos login and domain controller discovery,
 * the trusted domains and the domain user and group lists (SQLite databases
 * read by the valid-user lookups).
 *
 * Every step of a join reports into /var/log/winlock.state (see
 * wins_state1set). Passwords reach the outside tools only through their
 * standard input or the environment of the one child that needs them.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); ErrWINISmbConfModify1 writes
 * the [global] section of smb.conf under the lock bit FILE_LOCK_SMB. */
#ifndef VEMO_WIN_JOIN_H
#define VEMO_WIN_JOIN_H

#include <stddef.h>

#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_WIN_DCLIST_SIZE 128
#define VEMO_WIN_KDCIP_SIZE 8196
#define VEMO_WIN_REALM_SIZE 256
#define VEMO_WIN_NETBIOS_SIZE 128

/* A join request; caller-owned, zeroed and then filled. */
typedef struct {
    int blJoinDomain;                            /* 1 join the domain, 0 go back to the workgroup */
    int blKeepService;                           /* 1: leave the Samba service as it is where allowed */
    const char *szDomain;                        /* domain or workgroup name (required) */
    const char *szAccount;                       /* domain account (required, may be empty for a
                                                    workgroup); "DOM\\user@x" uses "user" */
    const char *szPassword;                      /* its password (required, may be empty) */
    char szDCList[VEMO_WIN_DCLIST_SIZE];         /* "host[:port],...", "*" = any; may be empty */
    char szKDCIP[VEMO_WIN_KDCIP_SIZE];           /* filled by the join; leave empty */
    char szRealm[VEMO_WIN_REALM_SIZE];           /* Kerberos realm; may be empty */
    char szNetBiosDomain[VEMO_WIN_NETBIOS_SIZE]; /* NetBIOS name of the domain; may be empty */
} VEMO_WIN_JOIN;

/* The list kinds of the domain user and group lists. */
#define VEMO_DOMAIN_LIST_USER 0
#define VEMO_DOMAIN_LIST_GROUP 1

/* ---- Join and leave ------------------------------------------------- */

/* Joins the domain of the request or goes back to its workgroup. 0, or -1
 * (the reason in /var/log/winlock.state and the system log; the backups
 * are restored). */
int VEMOWinJoin1(const VEMO_WIN_JOIN *pJoin);

/* Starts (1) or stops (0) Samba: 1 when the service acted, else -1. */
int VemoWinNetwork(int blStart);

/* ---- Samba configuration and join commands -------------------------- */

/* Rewrites [global] of smb.conf for the request (domain: ADS or RPC; or
 * workgroup), with "client ldap sasl wrapping" = "sign" when blSign. 0, or
 * -1 (also when the ADS workgroup is unknown or smb.conf has no [global]). */
int ErrWINISmbConfModify1(const VEMO_WIN_JOIN *pJoin, int blAds, int blSign);

/* WINICheckAndJoinDomain for ADS, then ErrWINISmbConfModify1 for ADS. */
int WINIAdsJoinSetConf(const VEMO_WIN_JOIN *pJoin, int blSign);

/* Writes /usr/vemo/etc/smb.ads and runs "net ads join" (then each listed
 * controller with -S, last first) or "net rpc join". 0, or -1. */
int WINICheckAndJoinDomain(const VEMO_WIN_JOIN *pJoin, int blAds, int blSign);

/* The NetBIOS domain name that nmblookup -A finds on the first host of the
 * comma-separated list that answers; also written to private/workgroup.
 * 0, or -1. */
int WINIWorkgroup(char *szOut, size_t cbOut, const char *szList);

/* The name of private/workgroup. 0, or -1 (0x8000). */
int WINIReadADSWorkgroup(char *szOut, size_t cbOut);

/* Removes the keys beginning with ';' or '#'; the number removed, or -1
 * (0x0200). */
int wins_trim_mark_elements(SzHash *pHash);

/* The box's NetBIOS name into a 64-byte buffer. 0, or -1. */
int wins_host_name_get(char *szOut);
/* 1 when the box's NetBIOS name equals szName (any case), else 0. */
int wins_host_name_clash(const char *szName);
/* 1 when <NetBIOS name>.<szDnsName> resolves to addresses none of which is
 * the box's own, 0 when not, -1 on error. */
int CheckDNSHostConflict(const char *szDnsName);

/* Stores the account winbind uses (net setauthuser). */
void wins_set_wbinfo_auth_user(const char *szDomain, const char *szAccount, const char *szPassword);
/* Reads it back ("DOMAIN\\account%password"); the three buffers are cleared
 * first. 0, or -1. */
int wins_get_wbinfo_auth_user(char *szDomain, size_t cbDomain, char *szAccount, size_t cbAccount, char *szPassword,
                              size_t cbPassword);

/* ---- Kerberos login and domain controller discovery ------------------ */

/* Writes /etc/krb5.conf, sets the clock from the domain and runs kinit;
 * retried once without DNS lookup of the KDC when the controllers are used.
 * 0, or -1 (the first kinit error line in the join state file). */
int WINIDoKrb5Login(const VEMO_WIN_JOIN *pJoin, int blWithDC);
/* 1 written, -1 failed (0x0900). */
int wins_create_krb5conf(const VEMO_WIN_JOIN *pJoin, int blWithDC, int blDnsLookup);
/* The realm from "net ads info" into pJoin->szRealm. 0, or -1. */
int WINIGetRealm(VEMO_WIN_JOIN *pJoin);
/* net ads info -w/-S/-I on each entry until one answers. 0, or -1. */
int wins_ads_info_fetch(const char *szList);
/* net lookup ldap <realm> into private/kdc_ip: 1 found, 0 not. */
int VEMOWinISearchLDAP(const char *szRealm);
/* The lines of private/kdc_ip joined by ','. 1, or -1. */
int VEMOWinIGetKDCIP(char *szBuf, size_t cbBuf);
/* The PDC address of private/pdc_ip into a 16-byte buffer. 1, or -1
 * (0x0D00, 0x0900, 0x0A00, 0x1100 too long). */
int wins_get_pdcip(char *szBuf);
/* A key of private/domain_info: the value's length, 0 absent, -1 error. */
int wins_domain_info_get(const char *szKey, char *szValue, size_t cbValue);
/* Stores a formatted value (at most 1023 characters). 0, or -1. */
int wins_domain_info_set(const char *szKey, const char *szValueFmt, ...) __attribute__((format(printf, 2, 3)));
/* The controller under szServerKey: 1 when its time under szTimeKey is
 * under 31 seconds old (or absent), 0 absent or stale, -1 error. */
int wins_domain_info_dc_get(const char *szServerKey, const char *szTimeKey, char *szDC, size_t cbDC);

/* ---- Trusted domains and domain user and group lists ----------------- */

/* Rebuilds private/trust_domain_info and private/domain_list. 0, or -1. */
int wins_get_all_trust_domain(void);
/* Pushes the usable domain names. 0, or -1. */
int wins_trust_domain_list_get(SzList **pListTrust);
/* The DNS name of a trusted domain, and the domain of a DNS name. 0, or -1. */
int wins_trust_domain_fqdn_get(const char *szDomain, char *szFQDN, size_t cbFQDN);
int wins_trust_domain_name_get(const char *szFQDN, char *szDomain, size_t cbDomain);
/* 1 when szDomain is the smb.conf workgroup (any case), else 0 (0x0F00). */
int wins_is_own_workgroup(const char *szDomain);
/* Always 1. */
int wins_trust_domain_is_enabled(void);
/* Starts a background build of one kind's lists (of one domain, or of all
 * when szDomain is NULL); 0 also when a build runs already. -1 on failure. */
int wins_get_domain_ug_ex(int kind, const char *szDomain);
/* The builder's work: fetches the lists of the domains and rebuilds the
 * kind's database. 0, or -1. */
int wins_domain_ug_build(int kind, SzList **pListDomain);
/* Rebuilds private/.db.domain_user (kind 0) or .db.domain_group (kind 1)
 * from the list files. 0, or -1. */
int wins_build_domain_db(int kind);
/* Starts a build of all domains when forced or when the database is older
 * than 300 seconds. 0, or -1. */
int user_domain_list_refresh(int blForce);
int group_domain_list_refresh(int blForce);
/* 1 when the path is missing or older than 300 seconds, else 0. */
int wins_file_is_stale(const char *szPath);
/* -1 when the file is missing or empty, 0 when it has content. */
int wins_file_is_empty(const char *szPath);

#ifdef __cplusplus
}
#endif

#endif

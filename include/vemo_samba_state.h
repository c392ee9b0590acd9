/* The box's Samba role: whether the file service is enabled, whether the box
 * is in a domain and under which realm or workgroup, the domain's SID and the
 * names behind SIDs, the "domainjoined" and "enabletrustdomain" settings, the
 * admin groups that follow a domain join, the web file manager's cached
 * domain share lists and the join state file /var/log/winlock.state.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the settings written to
 * /etc/vemoinfo.conf are written under its lock bit (0x800), and
 * group_add_domain_admingrp holds FILE_LOCK_SMB. */
#ifndef VEMO_SAMBA_STATE_H
#define VEMO_SAMBA_STATE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads [global] of /usr/vemo/etc/smb.conf: the realm (security "ads") or
 * else the workgroup into szBuf (always terminated; 0x0100 when it does not
 * fit); *pblInDomain 1 when security is "domain" or "ads"; *pblFileService
 * (may be NULL) 1 when the file service is enabled. 0, or -1. */
int WINIQuery1(char *szBuf, size_t cbBuf, int *pblInDomain, int *pblFileService);

/* 1 when "runsamba" of /etc/vemoinfo.conf is "yes", else 0. */
int wins_samba_enabled_get(void);

/* 1 when "security" of smb.conf is "ads", else 0. */
int wins_is_ads(void);

/* The "workgroup" of smb.conf into szBuf (empty when missing). 0, or -1. */
int wins_workgroup_get(char *szBuf, size_t cbBuf);

/* The domain's SID: 1 found, 0 not in a domain or file service off, -1 on
 * failure (0xDB00 when no SID could be learnt). */
int wins_domsid_get(char *szSID, size_t cbSID);

/* The SID of the named domain through wbinfo -D. 0, or -1 (0x2900 when it
 * does not fit). */
int wins_domsid_query(const char *szDomain, char *szSID, size_t cbSID);

/* The account name behind a SID through wbinfo -s. 0, or -1. */
int VEMODomainNameGetBySid(const char *szSid, char *szName, size_t cbName);

/* Sets "domainjoined" to "yes" (and then the admin groups of the domain) or
 * "no". 0, or -1. */
int wins_domain_joined_set(int blJoined);

/* Sets "admin users" of smb.conf [global] to the domain's admin groups, or
 * empty outside a domain. 0, or -1. */
int group_add_domain_admingrp(void);

/* Sets "enabletrustdomain" to "yes" or "no" on boxes that support trusted
 * domains (else 0xD900). 0, or -1. */
int wins_is_enable_trust_domain(int blEnable);

/* Removes the web file manager's cached domain share lists under /tmp/webfm.
 * 0, or -1 when the directory cannot be opened. */
int wins_webfm_validshare_clear(void);

/* Records one step of a domain join in /var/log/winlock.state: key=value,
 * and "winstate_func"/"winstate_error" unless an earlier error of this join
 * is recorded there. A new join ("VEMOWinJoin1" = "start") clears the
 * earlier error. 0, or -1. */
int wins_state1set(const char *szKey, const char *szValue);

#ifdef __cplusplus
}
#endif

#endif

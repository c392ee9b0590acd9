/* The sources of the passwd, shadow and group lines of /etc/nsswitch.conf:
 * "winbind" for the Windows domain, "ldap" for the directory. Sources are
 * whole blank-separated words. A missing file is first copied from
 * /etc.defaults/nsswitch.conf.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_NSS_H
#define VEMO_NSS_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_NSSWITCH_CONF "/etc/nsswitch.conf"
#define VEMO_NSSWITCH_CONF_DEFAULT "/etc.defaults/nsswitch.conf"

/* Adds (blAdd 1) or removes (0) one source on one database's line.
 * 0, or -1 (0x0D00, 0x0700 no file and no default, 0x4000 no such line). */
int ldap_nss_set(const char *szDatabase, const char *szService, int blAdd);
/* With 1 puts winbind (then ldap) on the three lines; with 0 removes both.
 * 0, or -1 at the first failure. */
int wins_nss_switch(int blEnable);
/* With 1 puts ldap (then winbind) on the three lines; with 0 removes both. */
int ldap_nss_switch(int blEnable);

#ifdef __cplusplus
}
#endif

#endif

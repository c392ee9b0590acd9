/* Small daemon controls beside VLIBNetService: the FTP server switch, the
 * PPPoE (ADSL) connection's settings, switch and state, and the dynamic-DNS
 * daemon. The switches are the keys "runftpd" and "pppoe_enable" of
 * /etc/vemoinfo.conf ("yes" or "no").
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the switches are read and
 * written under the lock bit of /etc/vemoinfo.conf (0x800). */
#ifndef VEMO_DAEMON_CTRL_H
#define VEMO_DAEMON_CTRL_H

#include "vemo_netservice.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The PPPoE settings: "ETH" and "USER" of /etc/ppp/pppoe.conf and the secret
 * of /etc/ppp/pap-secrets. Every field is NUL-terminated. */
typedef struct {
    char ETH[16];      /* the network interface */
    char user[256];    /* the account name */
    char password[32]; /* the account's secret */
} PPPOE_CONF;

/* Sets "runftpd" to "yes" (1) or "no" (0) and runs the FTP start script with
 * "start" or "stop". 0, or -1 (0x0D00 for other values; the setting or the
 * script failed). */
int service_ftp(int blEnable);

/* 1 when "runftpd" is "yes", else 0 (also when the settings lock is busy). */
int service_ftp_is_enabled(void);

/* 1 when FTP is enabled and an "ftpd" process runs, 0 when not, -1 on error. */
int service_ftp_is_running(void);

/* The same answer as service_ftp_is_running. */
int service_ftp_running_get(void);

/* Fills `pConf` from /etc/ppp/pppoe.conf and /etc/ppp/pap-secrets (without
 * "USER" only the interface). 0, or -1. */
int service_pppoe_conf_get(PPPOE_CONF *pConf);

/* Writes the interface and the account name into /etc/ppp/pppoe.conf and the
 * account's line into /etc/ppp/pap-secrets (mode 0600). The interface must be
 * an interface name and the account name free of line breaks and shell
 * metacharacters; a field that is not terminated within its array is
 * refused. 0, or -1 (0x0D00 for refused settings). */
int service_pppoe_conf_set(PPPOE_CONF conf);

/* Switches the PPPoE connection on (1) or off (0) through adsl-start and
 * adsl-stop. 0 on success, 19 when adsl-start reported 19, 255 on other
 * failures, -1 (0x0D00) for other values. */
int service_pppoe_enable(int op);

/* 1 when PPPoE is enabled and connected, 0 when not, -1 on error. With
 * `blReset` a connection that is gone switches "pppoe_enable" to "no". */
int service_pppoe_is_connected(int blReset);

/* service_pppoe_is_connected with the reset flag 1. */
int service_pppoe_is_connected_reset(void);

/* Stop, start, restart or reload of the dynamic-DNS daemon. 1 done or
 * nothing to do, 0 when stop or reload finds the daemon not running, -1 when
 * the script or the signal failed. */
int service_ddns_daemon_action(NET_SERVICE_ACTION action);

#ifdef __cplusplus
}
#endif

#endif

/* The user web server's virtual-host files (its own syntax, read line by
 * line): "/usr/vemo/etc/httpd-vhost.conf-user" (http) and
 * "/usr/vemo/etc/httpd-ssl-vhost.conf-user" (https). Nothing here writes
 * them.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_VHOST_H
#define VEMO_VHOST_H

#ifdef __cplusplus
extern "C" {
#endif

#define VHOST_USER_HTTP_CONF "/usr/vemo/etc/httpd-vhost.conf-user"
#define VHOST_USER_HTTPS_CONF "/usr/vemo/etc/httpd-ssl-vhost.conf-user"

/* Kinds of a virtual host. */
#define VHOST_KIND_HTTP 0
#define VHOST_KIND_HTTPS 1

/* One virtual host; the record and its texts belong to the list. */
typedef struct _VEMO_VHOST_INFO {
    int kind;             /* 0 http file, 1 https file */
    int port;             /* of the "<VirtualHost ...:port>" line; 0 without one */
    char *szServerName;   /* "ServerName", cut at its ':' */
    char *szDocumentRoot; /* "DocumentRoot" after its first '/' */
    struct _VEMO_VHOST_INFO *next;
} VEMO_VHOST_INFO;

/* Fills pPorts (nSize entries) with the ports of the file's "Listen" lines
 * in file order. Their number (0 when the file cannot be opened), or -1 (bad
 * arguments, more lines than room). */
int VEMOVHostPortGet(const char *szPath, int *pPorts, int nSize);

/* Parses the virtual hosts of one file (kind 0 or 1) into a new list at
 * *ppList. Their number, or -1 (nothing handed back). */
int service_vhost_info_file_get(const char *szPath, int kind, VEMO_VHOST_INFO **ppList);

/* The http file's hosts, then the https file's. The sum of both counts, or
 * -1 when either file fails (nothing handed back). */
int service_vhost_info_list_get(VEMO_VHOST_INFO **ppList);

/* Releases a list; NULL is allowed. */
void service_vhost_info_list_free(VEMO_VHOST_INFO *pList);

#ifdef __cplusplus
}
#endif

#endif

/* AFP settings and the Time Machine share. */
#ifndef VEMO_AFP_H
#define VEMO_AFP_H

#ifdef __cplusplus
extern "C" {
#endif

/* The AFP transports named on the first line of /usr/vemo/etc/afpd.conf. */
typedef enum {
    AFP_TRANSPORT_TCP = 1,
    AFP_TRANSPORT_DDP = 2
} AFP_TRANSPORT;

/* The AFP_TRANSPORT bits, or -1 on failure. */
int afputil_query_network(void);

/* 1 when AFP is enabled and its daemon is alive, else 0. */
int afputil_is_running(void);

#ifdef __cplusplus
}
#endif

#endif

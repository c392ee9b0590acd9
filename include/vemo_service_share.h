/* Shares of the built-in services. */
#ifndef VEMO_SERVICE_SHARE_H
#define VEMO_SERVICE_SHARE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The service id of a built-in service's share when the box supports the
 * service, 0 when it does not (and for an empty or missing name, 0x0D00),
 * -1 for any other name. */
int service_id_get(const char *szShareName);

#ifdef __cplusplus
}
#endif

#endif

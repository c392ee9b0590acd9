/* Bridge to the HA package's library, opened at run time: whether HA runs,
 * a reference-counted loader, a symbol lookup and one wrapper per library
 * function. Wrappers called from a storage web handler raise the process's
 * CPU and I/O priority for the length of the call.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the library's handle and its
 * reference count are the whole process's. */
#ifndef VEMO_HA_H
#define VEMO_HA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _tag_SPACE_INFO_;

#define VEMO_HA_LIB_PATH "/usr/vemo/vemoha/lib/libvemoha.so"
#define VEMO_HA_RUNNING_FILE "/tmp/.ha.running"
#define VEMO_HA_NOT_RUNNING_FILE "/tmp/.ha.not.running"

/* The raised priorities: nice -15, I/O class real-time level 0. */
#define VEMO_HA_RAISED_NICE (-15)
#define VEMO_HA_RAISED_IOPRIO 0x2000

/* The HA library's functions as the wrappers call them. */
typedef int (*HA_ENV_PATH_INIT_FN)(void);
typedef int (*HA_GET_HEARTBEAT_IF_FN)(char *szBuf, size_t cbBuf);
typedef int (*HA_LOG_MESSAGE_FN)(int category, int severity, const char *szText, const char *szUser);
typedef int (*HA_NODE_ROLE_GET_FN)(void);
typedef uint64_t (*HA_GET_PARTITION_SIZE_FN)(const char *szDiskPath, int selector);
typedef int (*HA_DRBD_NAME_GET_FN)(const char *szSpace, char *szBuf, size_t cbBuf);
typedef int (*HA_SPACE_CREATE_FN)(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice);
typedef int (*HA_SPACE_DELETE_FN)(struct _tag_SPACE_INFO_ *pSpace);
typedef int (*HA_SPACE_EXPAND_RESIZE_FN)(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice);

/* 1 when HA runs, else 0 (a no is remembered in /tmp/.ha.not.running). */
int ha_is_running(void);

/* 1 when HA runs and this process is one of the storage web handlers. */
int ha_is_storage_cgi(void);

/* Reads the process's nice value and I/O priority. 1, or 0 (0x0D00 for a
 * missing output, else the failing call's code). */
int ha_get_priority(int *pNice, int *pIoPrio);

/* Sets the process's nice value and I/O priority. 0 / -1. */
int ha_set_priority(int nice, int ioPrio);

/* Opens and initialises the library once per process and takes one
 * reference. 0; -2 when HA does not run; -1 on failure. */
int ha_dl_init(void);

/* Looks `szFunc` up in the library, loading it first, and takes one
 * reference that the caller gives back with ha_dl_close. 0 with `*ppFunc`
 * set (NULL when the library lacks the name); -2 when HA does not run;
 * -1 on failure. */
int VEMOHADlGetFP(const char *szFunc, void **ppFunc);

/* Gives one reference back; the library is closed at zero. */
void ha_dl_close(void);

/* Wrappers: the library function's answer, or the default in brackets when
 * the library or the function is missing. */
int ha_heartbeat_if_get(char *szBuf, size_t cbBuf);                                           /* (-1) */
int ha_log_message_send(int category, int severity, const char *szText, const char *szUser);  /* (-1) */
int ha_log_message_write(int category, int severity, const char *szText, const char *szUser); /* (-1) */
int ha_node_role_get(void);                                                                   /* (0) */
uint64_t ha_partition_size_get(const char *szDiskPath, int selector);                         /* (0) */

/* Space calls of the replication layer: the drbd device the HA package keeps
 * for a space (by its path), the replication of a space built on a device,
 * its removal, and its growth after the device beneath grew. A negative
 * answer is a failure; -1 also when the library or the function is missing. */
int ha_drbd_name_get(const char *szSpace, char *szBuf, size_t cbBuf);
int ha_space_create(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice);
int ha_space_delete(struct _tag_SPACE_INFO_ *pSpace);
int ha_space_expand_resize(struct _tag_SPACE_INFO_ *pSpace, const char *szDevice);

#ifdef __cplusplus
}
#endif

#endif

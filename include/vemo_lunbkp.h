/* Backup tasks of iSCSI LUNs: one [section] per task in
 * /usr/vemo/etc/lunbkp/lunbkptask.conf, read under the lunbkptask lock.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the task file is read under
 * the lock bit FILE_LOCK_LUNBKPTASK (exclusive). */
#ifndef VEMO_LUNBKP_H
#define VEMO_LUNBKP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUNBKP_TASK_CONF "/usr/vemo/etc/lunbkp/lunbkptask.conf"

/* One task; caller-owned. Fields whose key the section lacks keep the
 * caller's content; texts are cut to their field's size less one. */
typedef struct {
    char lunname[256];        /* "lunname" */
    char full_path[4095];     /* "full_path" */
    char backup_user[1024];   /* "backup_user" */
    char last_bkp_time[24];   /* "last_bkp_time" */
    char bkp_server[256];     /* "bkp_server"; empty for a local task */
    char bkp_ip[20];          /* "bkp_ip"; empty for a local task */
    char server_passwd[1024]; /* "server_passwd" */
    int last_bkp_result;      /* "last_bkp_result" */
    int stage;                /* "stage" */
    int dest_type;            /* "dest_type" */
    int64_t lunsize;          /* "lunsize" */
    int schedule_id;          /* "schedule_id" */
} LUNBKP_TASK;

/* Reads the section `szTask`. The number of its keys (above 0), 0 when the
 * file or the section does not exist, -1 on error (0x0D00, 0x0200, lock). */
int iscsi_lunbkp_taskconfig_get(const char *szTask, LUNBKP_TASK *pTask);

#ifdef __cplusplus
}
#endif

#endif

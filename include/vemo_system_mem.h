/* The memory of the running box.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SYSTEM_MEM_H
#define VEMO_SYSTEM_MEM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Memory figures in kB as /proc/meminfo gives them; caller storage. */
typedef struct {
    unsigned long MemTotal;
    unsigned long MemFree;
    unsigned long Buffers;
    unsigned long Cached;
} MEM_INFO;

/* Fills the fields whose keys /proc/meminfo lists; a missing key leaves
 * its field as the caller set it. 0, or -1 (info NULL, file unreadable). */
int system_mem_info_get(MEM_INFO *info);

#ifdef __cplusplus
}
#endif

#endif

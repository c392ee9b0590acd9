/* The volume root of a path and its kind: internal volumes at /volumeN and
 * /volumeXN (snapshots at /volumeN.snap_M), USB disks at /volumeUSBN, eSATA
 * disks at /volumeSATAN.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_VOLUME_PATH_H
#define VEMO_VOLUME_PATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a volume root; one bit each, OR-ed into masks. */
typedef enum {
    VOLUME_TYPE_INTERNAL = 1,   /* /volumeN and its snapshots /volumeN.snap_M */
    VOLUME_TYPE_INTERNAL_X = 2, /* /volumeXN */
    VOLUME_TYPE_USB = 4,        /* /volumeUSBN */
    VOLUME_TYPE_SATA = 8        /* /volumeSATAN */
} VOLUME_TYPE;

/* The volume root of a path; caller storage filled by volume_path_parse. */
typedef struct {
    char szRoot[128]; /* the volume root, without a trailing '/' */
    int volType;      /* its VOLUME_TYPE */
} VOLUME_PATH;

/* The number and kind of a volume root; caller storage filled by
 * volume_path_num_parse. */
typedef struct {
    int volNum;  /* N of the root (0 when no digits follow the prefix) */
    int volType; /* its VOLUME_TYPE */
} VOLUME_NUM;

/* Fills `pVolPath` with the volume root of `szPath` and its kind. 0; -1
 * for a path on no volume (not logged), or 0x0D00 for missing arguments. */
int volume_path_parse(const char *szPath, VOLUME_PATH *pVolPath);

/* The number and kind of the volume at the start of `szPath`. 1 parsed;
 * 0 not a supported volume path; -1 (0x0D00) for missing arguments. */
int volume_path_num_parse(const char *szPath, VOLUME_NUM *pVolNum);

#ifdef __cplusplus
}
#endif

#endif

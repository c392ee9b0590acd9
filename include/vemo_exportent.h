/* The exports parser library /lib/libexportent.so, loaded at run time by
 * the NFS rules: the record it returns for each client of each entry of an
 * exports file, and its three functions.
 *
 *   setexportent(file, "r")   opens the file for reading
 *   getexportent(0, 1)        the next (path, client) record, or NULL at
 *                             the end; the record is the library's and is
 *                             overwritten by the next call
 *   endexportent()            closes the file
 *
 * Threads and processes: the library's open file and its record are the
 * process's: one listing at a time, from one thread.
 */
#ifndef VEMO_EXPORTENT_H
#define VEMO_EXPORTENT_H

#ifdef __cplusplus
extern "C" {
#endif

#define EXPORTENT_LIB_PATH "/lib/libexportent.so"
#define EXPORTENT_PATH_MAX 1024

/* Option flags of a record. */
#define EXPORTENT_READONLY 0x1         /* ro */
#define EXPORTENT_INSECURE_PORT 0x2    /* insecure */
#define EXPORTENT_ROOTSQUASH 0x4       /* root_squash */
#define EXPORTENT_ALLSQUASH 0x8        /* all_squash */
#define EXPORTENT_ASYNC 0x10           /* async */
#define EXPORTENT_GATHERED_WRITES 0x20 /* wdelay */
#define EXPORTENT_NOHIDE 0x200         /* nohide */
#define EXPORTENT_NOSUBTREECHECK 0x400 /* no_subtree_check */
#define EXPORTENT_NOAUTHNLM 0x800      /* insecure_locks */
#define EXPORTENT_FSID 0x2000          /* fsid=<number> */
#define EXPORTENT_CROSSMOUNT 0x4000    /* crossmnt */
#define EXPORTENT_NOACL 0x8000         /* noacl */

/* Locations of a referral (refer=, replicas=). */
#define EXPORTENT_FSLOC_NONE 0
#define EXPORTENT_FSLOC_REFER 1
#define EXPORTENT_FSLOC_REPLICAS 2

/* Security flavour numbers. */
#define EXPORTENT_SEC_SYS 1
#define EXPORTENT_SEC_KRB5 390003
#define EXPORTENT_SEC_KRB5I 390004
#define EXPORTENT_SEC_KRB5P 390005
#define EXPORTENT_SEC_MAX 8

/* One id or an inclusive range of ids of squash_uids= or squash_gids=. */
typedef struct {
    int first;
    int last; /* equal to first for a single id */
} EXPORTENT_ID_RANGE;

typedef struct {
    char *szHost;                        /* client pattern */
    char szPath[EXPORTENT_PATH_MAX + 1]; /* exported path, escapes decoded */
    int flags;                           /* EXPORTENT_* option flags */
    int anonuid;
    int anongid;
    EXPORTENT_ID_RANGE *pSquashUids;
    int nSquashUids;
    EXPORTENT_ID_RANGE *pSquashGids;
    int nSquashGids;
    unsigned int fsid;  /* with EXPORTENT_FSID */
    char *szMountpoint; /* NULL none; "" plain "mountpoint" */
    int fslocMethod;    /* EXPORTENT_FSLOC_* */
    char *szFslocData;
    char *szUuid;                       /* fsid=<uuid>, NULL none */
    int secFlavours[EXPORTENT_SEC_MAX]; /* in the order listed */
    int nSecFlavours;
} EXPORTENT;

typedef void (*SETEXPORTENT_FN)(const char *szFile, const char *szType);
typedef EXPORTENT *(*GETEXPORTENT_FN)(int fromKernel, int fromExports);
typedef void (*ENDEXPORTENT_FN)(void);

#ifdef __cplusplus
}
#endif

#endif

/* NFS rules of shared folders, one per client pattern, kept in /etc/exports
 * and, for shares on external disks, in /etc/exports_map under a key that
 * names the device (the share path for internal volumes, "<GUID>|<part>"
 * for a partition above 1, "<GUID>|" otherwise). Files are read through the
 * exports parser library (vemo_exportent.h) and rewritten for one path at a
 * time, every other path's entries kept.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the parser library stays
 * loaded in the process, and no lock bit is taken around the exports files. */
#ifndef VEMO_NFS_H
#define VEMO_NFS_H

#include "vemo_exportent.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NFS_EXPORTS_FILE "/etc/exports"
#define NFS_EXPORTS_MAP_FILE "/etc/exports_map"

/* How root is squashed; the anonymous gid is always 100. */
typedef enum {
    NFS_SQUASH_NONE = 0,      /* root not squashed, anonymous uid 1025 */
    NFS_SQUASH_ROOT = 1,      /* root squashed to uid 1024 */
    NFS_SQUASH_ROOT_GUEST = 2 /* root squashed to uid 1025 */
} NFS_SQUASH;

/* A client pattern may not hold a blank, a tab, '(', ')', '#', '"', a
 * backslash or a control character. */
typedef struct _tag_VEMO_NFS_RULE {
    char szClient[1024];
    int blWritable; /* 1 rw, 0 ro */
    int squash;     /* NFS_SQUASH */
    int blSync;     /* 1 sync, 0 async */
    struct _tag_VEMO_NFS_RULE *pNext;
} VEMO_NFS_RULE;

typedef struct _tag_VEMO_NFS_EXT_RULE {
    char szClient[1024];
    int blWritable;
    int squash;
    int blSync;
    int blInsecure; /* client ports above 1023 allowed */
    int blKrb5;     /* security flavours allowed */
    int blKrb5i;
    int blKrb5p;
    int blSys;
    struct _tag_VEMO_NFS_EXT_RULE *pNext;
} VEMO_NFS_EXT_RULE;

/* One heap block each, one per rule; freed with the list frees. */
typedef struct {
    char szPath[508];
    VEMO_NFS_RULE *pRule;
} VEMO_NFS_RULE_LIST;

typedef struct {
    char szPath[508];
    VEMO_NFS_EXT_RULE *pRule;
} VEMO_NFS_EXT_RULE_LIST;

/* The rules of `szPath` (a /volume path) in the file: 1 with a new list in
 * *ppRules, 0 when there is none, -1 on error (0x0D00). */
int nfs_rule_get(const char *szFile, const char *szPath, VEMO_NFS_RULE_LIST **ppRules);
/* The same in the extended form; any path for /etc/exports_map. */
int nfs_ext_rule_get(const char *szFile, const char *szPath, VEMO_NFS_EXT_RULE_LIST **ppRules);

/* Replaces the rules of `szPath` in the file (NULL removes them). 0 / -1. */
int nfs_rule_set(const char *szFile, const char *szPath, const VEMO_NFS_RULE_LIST *pRules);
/* nfs_rule_set with no rules. */
int nfs_rule_delete(const char *szFile, const char *szPath);
/* Sets the rules of the path in /etc/exports and, for external disks, in
 * /etc/exports_map. 0 / -1. */
int nfs_rule_set_all(const char *szPath, const VEMO_NFS_RULE_LIST *pRules);
int nfs_ext_rule_set_all(const char *szPath, const VEMO_NFS_EXT_RULE_LIST *pRules);
/* Moves the rules of the old path to the new path: 0 (also when the old
 * path has none), -1. */
int nfs_rule_changepath(const char *szFile, const char *szOldPath, const char *szNewPath);

/* Conversions between the two forms; a new list in *ppOut. 0, or -1
 * (0x0D00, 0x0200, nothing returned). */
int VEMONFSMapExtRuleToRule(const VEMO_NFS_EXT_RULE_LIST *pIn, VEMO_NFS_RULE_LIST **ppOut);
int VEMONFSMapRuleToExtRule(const VEMO_NFS_RULE_LIST *pIn, VEMO_NFS_EXT_RULE_LIST **ppOut);

/* Rewrites the exports file for `szKey`: its entries (compared without
 * regard to case) are dropped and, with rules, the new entry written under
 * the rule list's path (a /volume key) or under the key (exports_map). The
 * old owner and mode are kept (0644 for a new file). 0 / -1 (0x0D00 bad
 * arguments, client pattern or squash; 0x0100 a path whose escaped form
 * does not fit). */
int nfs_exports_rewrite(const char *szFile, const char *szKey, const VEMO_NFS_EXT_RULE_LIST *pRules);
int nfs_exports_file_set(const char *szFile, const char *szKey, const VEMO_NFS_EXT_RULE_LIST *pRules);
/* Writes the rules of the path into /etc/exports_map under its key. */
int nfs_exports_map_set(const char *szPath, const VEMO_NFS_EXT_RULE_LIST *pRules);

/* Loads the parser library and finds its functions (kept until
 * nfs_dl_close_func). 0 / -1. */
int nfs_dl_open_func(SETEXPORTENT_FN *pSet, GETEXPORTENT_FN *pGet, ENDEXPORTENT_FN *pEnd);
void nfs_dl_close_func(void);

/* 1 when the path is non-empty and begins with "/volume". */
int nfs_is_volume_path(const char *szPath);

/* Free a list with its rules; NULL is accepted. */
void nfs_rule_list_free(VEMO_NFS_RULE_LIST *pList);
void nfs_ext_rule_list_free(VEMO_NFS_EXT_RULE_LIST *pList);

#ifdef __cplusplus
}
#endif

#endif

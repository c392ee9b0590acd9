/* LVM volume groups of storage pools, their logical and physical volumes:
 * records, queries of the LVM tools and the commands that change them.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_LVM_H
#define VEMO_LVM_H

#include <stdint.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Numbering starts at 1, so a zeroed LVM_LV_INFO carries neither kind. */
typedef enum { LVM_LV_KIND_VOLUME = 1, LVM_LV_KIND_ISCSI = 2 } LVM_LV_KIND;

typedef struct _tag_LVM_LV_INFO_ {
    char szName[128];
    /* Room for the longest parts: 127 characters of VG path, the slash, 127 of name and the end
       byte make 256. */
    char szPath[257]; /* VG path, '/', name */
    char szUUID[256];
    char szDevice[269]; /* "/dev/mapper/<vg>-<lv>" */
    char szReference[1024];
    int32_t kind;     /* LVM_LV_KIND */
    uint64_t ullSize; /* bytes */
    /* The link lies in the record itself, so an LV can hang in just one list at a time; a second
       list needs copies. */
    struct _tag_LVM_LV_INFO_ *next;
} LVM_LV_INFO;

typedef struct _tag_LVM_VG_INFO_ {
    uint32_t refCount;
    char szName[64];
    char szPath[128];
    char szUUID[256];
    int32_t designedPVCount;
    uint64_t ullTotalSize;
    uint64_t ullFreeSize;
    uint64_t ullExtentSize;
    int32_t normal;
    SzList *pPVList;
    LVM_LV_INFO *pLVList;
} LVM_VG_INFO;

typedef struct {
    char szName[64];
    char szPath[128];
    char szUUID[256];
    uint64_t ullSize;
    uint64_t ullFree;
    uint64_t ullExtentSize;
    SzList *pPVList;
    LVM_LV_INFO *pLVList;
} LVM_VG_SB;

/* Unlike LVM_LV_INFO, the link is kept in a separate node that points to the record. */
typedef struct _tag_LVM_VG_SB_LIST_ {
    LVM_VG_SB *pVG;
    struct _tag_LVM_VG_SB_LIST_ *next;
} LVM_VG_SB_LIST;

typedef struct {
    char szPVName[128];
    /* Empty does not prove that the PV is free: a PV in a VG named "data" has no path here either,
       while one in "vg1" has "/dev/vg1". */
    char szVGPath[128]; /* "/dev/<vg>" for VG names beginning "vg", else empty */
    char szVGUUID[256];
    int32_t pvCount;
} LVM_PV_SB;

typedef struct _tag_LVM_PV_SB_LIST_ {
    LVM_PV_SB *pPV;
    struct _tag_LVM_PV_SB_LIST_ *next;
} LVM_PV_SB_LIST;

/* For "/dev/vg1/lv" the parts are 1, "/dev/vg1", "vg1" and "lv". */
typedef struct {
    int32_t vgNum;
    char szVGPath[128]; /* "/dev/vgN" */
    char szVGName[64];  /* "vgN" */
    /* Wider than the 128 bytes of LVM_LV_INFO.szName, so check the length before copying it there. */
    char szLVName[257]; /* empty for a VG path */
} LVM_PATH_INFO;

/* A search of lvm_vg_sb_list_search: a VG UUID or a PV path (or both). */
typedef struct {
    /* Both members are borrowed pointers, so the texts must outlive the search. */
    const char *szVGUUID;
    const char *szPVPath;
} LVM_VG_SB_QUERY;

LVM_VG_INFO *lvm_vg_info_alloc(void);
void lvm_vg_info_free(LVM_VG_INFO *pVG);
LVM_LV_INFO *lvm_lv_info_alloc(void);
void lvm_lv_info_free(LVM_LV_INFO *pList);
/* Takes the address of the head because the first record pushed has to become it. */
int lvm_lv_info_push(LVM_LV_INFO **ppList, LVM_LV_INFO *pLV);
LVM_LV_INFO *lvm_lv_info_dup(const LVM_LV_INFO *pList);
LVM_VG_SB *lvm_vg_sb_alloc(void);
void lvm_vg_sb_free(LVM_VG_SB *pVG);
void lvm_vg_sb_list_free(LVM_VG_SB_LIST *pList);
int lvm_pv_sb_list_push(LVM_PV_SB_LIST **ppList, LVM_PV_SB *pPV);
void lvm_pv_sb_list_free(LVM_PV_SB_LIST *pList);

int lvm_vg_sb_enum(LVM_VG_SB_LIST **ppList);
int lvm_vg_sb_enum_lv(const char *szVGPath, LVM_LV_INFO **ppList);
int lvm_vg_sb_enum_pv(const char *szVGPath, SzList **ppList);
int lvm_vg_sb_list_search(LVM_VG_SB_LIST *pList, const LVM_VG_SB_QUERY *pQuery, LVM_VG_SB **ppFound);
int lvm_pv_sb_enum(LVM_PV_SB_LIST **ppList);
int lvm_pv_parse_line(const char *szLine, LVM_PV_SB *pPV);
int lvm_lv_uuid_get(const char *szLVPath, char *szUUID, int cbUUID);
int lvm_get_lvpath(const char *szPVPath, char *szLVPath, int cbLVPath);
int lvm_path_parse(const char *szPath, LVM_PATH_INFO *pInfo);
int lvm_is_supported(void);

int lvm_vg_activate(const char *szVGPath);
int lvm_vg_deactivate(const char *szVGPath);
int lvm_pvscan(void);
int lvm_pv_create(const char *szDevPath);
/* LVM refuses to remove a PV that still belongs to a VG, so the VG goes first. */
int lvm_pv_remove(const char *szDevPath);
int lvm_vg_expand(const char *szVGPath, const char *szDevPath);
/* The size is given in MB, whereas LVM_LV_INFO.ullSize counts bytes; convert before passing one
   on. */
int lvm_lv_expand(const char *szVGPath, const char *szLVName, unsigned long long ullSizeMB);
int lvm_lv_remove(const char *szVGPath, const char *szLVName);
int lvm_vg_remove(const char *szVGPath);
/* Collect the PV list beforehand: once the VG is gone, its members can no longer be found through
   it. */
int lvm_remove(const char *szVGPath, const SzList *pPVList);
int lvm_remove_dev(const char *szVGPath);
int lvm_rm_lvpath(const char *szPVPath);
int lvm_pv_remove_all(void);

#ifdef __cplusplus
}
#endif

#endif

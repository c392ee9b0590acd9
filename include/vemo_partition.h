/* Partition layouts of the internal disks and partitioning through sfdisk.
 *
 * Every internal disk carries the same scheme: partition 1 the system (md0
 * on RAID boxes), partition 2 the swap (md1), from partition 3 on the data
 * (a primary partition 3, or an extended partition 3 with logical
 * partitions from 5). Each release's sizes of the two system partitions are
 * one layout version, a row of gPartitionLayoutTable. All starts and sizes
 * count 512-byte sectors.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_PARTITION_H
#define VEMO_PARTITION_H

#include <stdint.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The partitioning tool (it understands the extended options of the box). */
#define PARTITION_SFDISK "/sbin/sfdisk"

/* The current layout version; the default wherever a version is unknown. */
#define PARTITION_LAYOUT_VERSION_CURRENT 7

/* All ones: partition 3 of a layout starts after partition 2 and runs to
 * the end of the disk; also the failure answer of RCPartitionConfigs. */
#define PARTITION_SECTORS_ALL_ONES (~0ULL)

/* MBR system ids. */
#define PARTITION_ID_LINUX 0x83
#define PARTITION_ID_SWAP 0x82
#define PARTITION_ID_RAID 0xFD
#define PARTITION_ID_EXTENDED 0x0F

/* Flags of partition_create. */
#define PARTITION_CREATE_SYSTEM 0x1 /* partitions 1 and 2 */
#define PARTITION_CREATE_DATA 0x2   /* partition 3 */

/* Operations of partition_exec. */
#define PARTITION_OP_CREATE 1
#define PARTITION_OP_DELETE 2

/* Kinds of partition_clean. */
#define PARTITION_CLEAN_SYSTEM 1 /* partitions 1 and 2 */
#define PARTITION_CLEAN_DATA 2   /* partitions 3 to 128 */
#define PARTITION_CLEAN_ALL 3

/* Answers of partition_table_type_get. */
#define PARTITION_TABLE_NONE 1
#define PARTITION_TABLE_MBR 2
#define PARTITION_TABLE_GPT 3

/* One partition of a layout row. */
typedef struct {
    unsigned long long ullStart; /* first sector */
    unsigned long long ullSize;  /* sectors */
    uint32_t type;               /* MBR system id */
} PARTITION_ENTRY;

/* One row of the layout table. */
typedef struct {
    uint32_t version;               /* layout version */
    uint32_t raid;                  /* 1 when the partitions are md RAID members */
    unsigned long long ullSysSize;  /* sectors of partition 1 */
    unsigned long long ullSwapSize; /* sectors of partition 2 */
    unsigned long long ullDataGap;  /* free sectors between partitions 2 and 3 */
    PARTITION_ENTRY part[3];        /* partitions 1, 2 and 3 */
    uint32_t buildinStorage;        /* 1: the row of boxes with support_buildin_storage */
} PARTITION_LAYOUT;

/* The built-in layout table, looked up in this order (first match wins). */
#define PARTITION_LAYOUT_COUNT 11
extern const PARTITION_LAYOUT gPartitionLayoutTable[PARTITION_LAYOUT_COUNT];

/* One partition to create or delete (partition_exec). */
typedef struct {
    int partNum;                 /* partition number */
    int type;                    /* partition id */
    unsigned long long ullStart; /* sectors left free after the previous partition */
    unsigned long long ullSize;  /* sectors; 0 means to the end of the disk */
} PARTITION_ELEMENT;

/* Start sector and id of partition `partNum` (>= 1) of a disk name or path,
 * from the one-line listing of sfdisk. The size in sectors, or all ones on
 * failure. */
unsigned long long RCPartitionConfigs(int partNum, const char *szDisk, unsigned long long *pullStart, int *pId);

/* 1 when partitions 1 and 2 of the disk match a row for the RAID flag (and
 * the box's built-in-storage capability); its version goes to *pVersion
 * (may be NULL). 0 otherwise, also when a partition is missing. */
int partition_check_layout(const char *szDisk, int raid, int *pVersion);

/* The row index of a version (0 means 7) for the RAID flag and the box's
 * built-in-storage capability, or -1. */
int partition_layout_index_get(int version, int raid);

/* The system's layout version (from the md0 members, else the internal
 * disks; 7 when none is recognised) into *pVersion. 0 / -1. */
int partition_layout_version_get(int *pVersion);

/* The layout version common to all disks of the list. 0; -1 when a disk is
 * not recognised or the versions differ (0x0D00 for bad arguments). */
int partition_layout_get_by_disk(const SzList *pDisks, int *pVersion);

/* Creates the system partitions (PARTITION_CREATE_SYSTEM) or the data
 * partition (PARTITION_CREATE_DATA, which wins when both are set) of the
 * layout version *pVersion (NULL: the system's version). 0 / -1. */
int partition_create(const char *szDisk, int flags, const int *pVersion);

/* Creates logical partition `partNum` (>= 5) of `ullSize` sectors (0: to
 * the end) with id `id`; partition 5 first replaces the data partitions by
 * an extended partition 3 on MBR disks. 0 / -1. */
int partition_logical_create(const char *szDisk, const int *pVersion, int partNum, unsigned long long ullSize, int id);

/* Creates (PARTITION_OP_CREATE) or deletes (PARTITION_OP_DELETE) one
 * partition. 0 / -1. */
int partition_exec(int op, const char *szDisk, const PARTITION_ELEMENT *pElem);

/* Deletes the partitions of a kind and writes the MS-DOS table signature.
 * 0 / -1. */
int partition_clean(const char *szDisk, int kind);

/* Writes the MS-DOS partition table signature. 0 / -1. */
int partition_table_add(const char *szDisk);

/* The partition table kind of the disk from its first sector: 1 none, 2 MBR,
 * 3 GPT. 0 / -1. */
int partition_table_type_get(const char *szDisk, int *pType);

/* Zeroes the md superblock of partition `partNum` of the disk. 0 / -1. */
int partition_superblock_zero(const char *szDisk, int partNum);

#ifdef __cplusplus
}
#endif

#endif

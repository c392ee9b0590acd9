/* MResult: the result of an operation on several items that runs plug-in
 * scripts around them: one VLIBError code per item and a plug-in error
 * flag, in one heap block that grows in place.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); memory only. */
#ifndef VLIBC_MRESULT_H
#define VLIBC_MRESULT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MResult {
    unsigned int nItems; /* number of items */
    int cbAlloc;         /* size of this block in bytes */
    int blPluginError;   /* 1 when a plug-in reported an error */
    int reserved;
    int coreErrors[]; /* nItems codes, 0 for success */
} MResult;

/* A new record of 80 bytes without items (room for 16), or NULL (0x0200).
 * Freed with VLIBCMResultFree. */
MResult *VLIBCMResultAlloc(void);

/* Frees a record; NULL accepted. */
void VLIBCMResultFree(MResult *pMResult);

/* Sets the record to `nItems` items, each with `code`, and clears the
 * plug-in error. Returns the record, which is a new block when it had to
 * grow (the old pointer is then invalid); NULL when growing failed, and the
 * caller's block is then unchanged and still the caller's to free. */
MResult *VLIBCMResultInit(MResult *pMResult, unsigned int nItems, int code);

/* Grows the block to hold `cbNeed` bytes. The grown block (or the same one
 * when it is large enough); NULL (0x0200) when growing failed, the caller's
 * block then unchanged and still valid. */
MResult *VLIBCMResultExpand(MResult *pMResult, size_t cbNeed);

/* The first code, or NULL when there are no items. */
int *VLIBCMResultCoreErrorsGet(MResult *pMResult);

/* Stores the code of item `idx`. 0, or -1 (0x0D00). */
int VLIBCMResultSetCoreError(MResult *pMResult, unsigned int idx, int code);

/* Records that a plug-in reported an error. 0, or -1 (0x0D00). */
int VLIBCMResultSetPluginError(MResult *pMResult);

/* 1 unless the plug-in error is set (0 then, and 0 for NULL). */
int VLIBCMResultPluginSuccess(const MResult *pMResult);

#ifdef __cplusplus
}
#endif

#endif

/* Text helpers shared by the whole system: trimming, tokenising into an
 * SzList, key=value splitting, replacing, ASCII lower-casing, colon decoding,
 * growing buffers and printf into heap buffers.
 *
 * Growing buffers are a heap pointer and a size variable that the caller
 * owns and passes by reference; the helpers allocate and grow both, and the
 * caller frees the buffer.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); memory only. */
#ifndef VLIBC_STRING_H
#define VLIBC_STRING_H

#include <stdarg.h>
#include <stddef.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cuts tab, newline, carriage return and space at both ends, then one pair
 * of surrounding double quotes. The result goes to szOut (which must hold
 * the text), or replaces the text when szOut is NULL. Returns its length,
 * or -1 (0x0D00). */
int VLIBCStrTrimSpace(char *szText, char *szOut);
/* Pushes every non-empty token of szText split at any of szDelim; the
 * number pushed, or -1. */
int VLIBCStrTok(const char *szText, const char *szDelim, SzList **ppList);
/* The next non-empty token at *ppszCursor (cut in place, the cursor moved
 * past it), or NULL at the end. */
char *VLIBCStrTokNext(char **ppszCursor, const char *szDelim);
/* As VLIBCStrTok, but empty tokens between adjacent delimiters are pushed too. */
int VLIBCStrSep(const char *szText, const char *szDelim, SzList **ppList);
/* Splits "key=value" at the first '='; pushes the trimmed key and the
 * trimmed value. 0, or -1 (0x0D00 without '=' or with an empty key). */
int VLIBCStrSepPair(const char *szText, SzList **ppList);
/* Replaces the first szOld in szText by szNew, into szOut or (NULL) in
 * szText itself; cbOut is the size of the buffer written. 1 replaced,
 * 0 not found, -1 (0x0D00, 0x0100 when cbOut is too small). */
int VLIBCStrReplace(char *szText, const char *szOld, const char *szNew, char *szOut, size_t cbOut);
/* VLIBCStrReplace with an empty new part. */
int VLIBCStrRemove(char *szText, const char *szPart, char *szOut, size_t cbOut);
/* Lowers ASCII letters into szOut (of cbOut bytes) or, when szOut is NULL,
 * in place; reserved must be 0. The result, or NULL (0x0D00, 0x0100). */
char *VLIBCStrCaseLower(char *szText, int reserved, char *szOut, size_t cbOut);
/* Decodes ";," to ':' and ";;" to ';' into szOut (not szText itself); any
 * other character after ';' ends the text. The output length, or -1. */
int VLIBCStrDecodeColon(const char *szText, char *szOut, size_t cbOut);
/* Appends szText to the growing buffer. 0, or -1 (0x0D00, 0x0200). */
int VLIBCStrCat(char **ppBuf, size_t *pcbBuf, const char *szText);

/* One vsnprintf into the growing buffer *pszNew of *pcbAlloc bytes.
 * 0 done; 1 the buffer was grown to fit and the caller must call again with
 * a fresh copy of the argument list; -1 on failure (0x0D00 bad arguments;
 * 0x3100 formatting failed, 0x0200 out of memory: the buffer is then freed
 * and *pszNew is NULL). *pcchOut (when given) receives the text's length. */
int VLIBCStrVSet(char **pszNew, size_t *pcbAlloc, size_t *pcchOut, const char *format, va_list args);
/* Formats into szBuf of *pcbAlloc bytes, or into a new 256-byte buffer when
 * szBuf is NULL (pcbAlloc may then be NULL), growing it as needed. Returns the
 * buffer (it may have moved; the final size is stored in *pcbAlloc), or NULL:
 * a buffer that formatting or growing failed on is freed (*pcbAlloc 0), one
 * refused for a size of 0 is left to the caller. */
char *VLIBCStrSet(char *szBuf, size_t *pcbAlloc, size_t *pcchOut, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
/* A new heap text made from the format, or NULL; freed with VLIBCStrFree. */
char *VLIBCStrGet(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Frees a text of VLIBCStrGet or VLIBCStrSet; NULL is accepted. */
void VLIBCStrFree(char *szText);

/* Makes *ppData hold at least cbNeed bytes: allocates a zeroed block when it
 * is NULL, grows it when *pcbAlloc is smaller, and stores the new size.
 * 0, or -1 (0x0D00; 0x0200 with the old block freed and *ppData NULL). */
int VLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed);
/* realloc that frees the old block when it fails; a size of 0 frees the
 * block and gives NULL. */
void *VLIBCReallocf(void *pData, size_t cbNew);

#ifdef __cplusplus
}
#endif

#endif

/* UTF-8 text without regard to case, over ICU: upper-casing, counting code
 * points and comparing through the process's collator. Lists sorted without
 * regard to case and the upper-cased database keys of shares and users
 * depend on these results (ICU's root locale).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the collator is opened once
 * and shared by the whole process. */
#ifndef VLIBC_UNICODE_H
#define VLIBC_UNICODE_H

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Upper-cases szText into szOut of cbOut bytes (cbOut 0 asks only for the
 * length). Returns the length in bytes of the upper-cased text without its
 * NUL; when that is not below cbOut the output is left empty, so a result
 * not below cbOut means it did not fit. -1 on failure (0x0D00, 0x8000 bad
 * UTF-8, 0x0200). */
int VLIBCUnicodeUTF8StrUpper(const char *szText, char *szOut, int cbOut);
/* The number of code points of szText, or -1 (0x0D00, 0x8000). */
int VLIBCUnicodeUTF8StrCountChar(const char *szText);
/* -1, 0 or 1 as a sorts before, equal to or after b without regard to case;
 * -2 on error (0x0D00, 0x8000 bad UTF-8, 0x0200, no collator). */
int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b);
/* Upper-cases the NUL-terminated UTF-16 text into *ppOut of cchOut units
 * (a heap block, reallocated when too small; the caller frees it). Returns
 * the length of the result, or -1 (0x0D00, 0x0200, 0x8000, 0x2000). */
int VLIBCUnicodeUTF16StrUpper(const UChar *pText, UChar **ppOut, int cchOut);
/* The process's collator, opened at the first call; NULL (0x0900) when it
 * cannot be opened (tried again at the next call). */
UCollator *VLIBCUnicodeOpenCollator(void);
/* Stores the address of the collation locale text in *ppszLocale (when
 * given) and checks the text against the accepted locales (again when
 * pRecheck points to non-zero). 1, or -1 (0x2000). */
int VLIBCUnicodeGetLocale(const int *pRecheck, const char **ppszLocale);

#ifdef __cplusplus
}
#endif

#endif

/* Base64 (RFC 4648 alphabet, '=' padding, no line breaks) and the text
 * scrambler used for passwords kept in configuration files.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the scrambler's keys are
 * read once and kept for the process. */
#ifndef VLIBC_ENCODING_H
#define VLIBC_ENCODING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the static buffer of VEMOEncodingBase64EncodeStatic. */
#define VEMO_BASE64_STATIC_SIZE 3072

/* Zeroes `szOut` over `cbOut` bytes and encodes `pIn` into it, stopping at
 * the end of the input, at its first NUL with `blStopAtNul`, or before a
 * group of four characters and the NUL would not fit. `reserved` is 0.
 * 1, or 0 for a NULL input or output. */
int VEMOEncodingBase64Encode(const void *pIn, size_t cbIn, char *szOut, size_t cbOut, int reserved, int blStopAtNul);

/* Encodes into a static buffer of 3072 bytes, valid until the next call.
 * NULL for a NULL input, or (0x0100) when the encoding does not fit. */
char *VEMOEncodingBase64EncodeStatic(const void *pIn, size_t cbIn, int blStopAtNul);

/* VEMOEncodingBase64EncodeStatic of a text, stopping at its NUL. */
char *VEMOEncodingBase64EncodeStr(const char *szText, size_t cbText);

/* Decodes `szIn` group by group into `pOut` (no terminating NUL); *pcbOut
 * holds the capacity and receives the number of bytes written. 1 when the
 * whole input was decoded, else 0. */
int VEMOEncodingBase64Decode(const char *szIn, size_t cbIn, void *pOut, size_t *pcbOut);

/* The scrambler: a position-dependent byte substitution that is its own
 * inverse. Zeroes the output over *pcbOut bytes (at least cbIn), scrambles
 * the input into it and sets *pcbOut to cbIn. 0, or -1. A NUL byte stays a
 * NUL byte and no other byte becomes one. */
int VEMOBufCrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut);
int VEMOBufEncrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut);
int VEMOBufDecrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut);

/* Scrambles a text without its NUL; the output (above the text's length)
 * keeps a NUL after it. 0, or -1. */
int VEMOStrCrypt(const char *szText, void *pOut, size_t *pcbOut);

/* Scrambles `szPlain` and base64-encodes it into `szEncrypted`, which must
 * hold ((length + 2) / 3) * 4 + 1 bytes. The output, or NULL (0x0D00,
 * 0x0100, 0x0200). */
char *VLIBCryptSzEncrypt(const char *szPlain, char *szEncrypted, size_t cbEncrypted);

/* Decodes and unscrambles `szEncrypted` into `szPlain`, which must hold the
 * decoded bytes and a NUL; the output is always terminated. The output, or
 * NULL (0x0D00, 0x0100, 0x0200, 0x4000 when the input is no complete
 * base64 text). */
char *VLIBCryptSzDecrypt(const char *szEncrypted, char *szPlain, size_t cbPlain);

/* Builds the scrambler's tables (done by every scrambling call). */
void VEMOCryptTableInit(void);

#ifdef __cplusplus
}
#endif

#endif

// The checksum-file verifier: checks the files of a directory against the
// directory's "checksum.vemo" (checksum, size and a sampled byte sum per
// file, closed by a "#Vemocksum" totals line). Results are returned as
// VLIBError codes; the error state is not touched.
//
//   int VEMOChecksumVerifyDir(const char *szDir);
//   int VEMOChecksumVerify(const char *szDir, int blStrict);
//   int VEMOChecksumFileProbe(const char *szPath, int *pPosition, int *pSum, size_t *pSize);
//   int VEMOChecksumCompareCksum(const char *szChecksum, const char *szSize);
//   int VEMOChecksumVerifyFile(const char *szDir, const char *szName, int *pListed);
#ifndef VEMO_UPDATER_CHECKSUM_VERIFY_H
#define VEMO_UPDATER_CHECKSUM_VERIFY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_CHECKSUM_FILE "checksum.vemo"
// The tool whose first two output words ("-o 3": checksum and size) an entry
// repeats.
#define VEMO_CHECKSUM_TOOL "/usr/bin/cksum"

// Result codes.
#define VEMO_CKSUM_OK 0x0000
#define VEMO_CKSUM_ERR_BAD_ARG 0x0D00     // a NULL argument
#define VEMO_CKSUM_ERR_OPEN 0x0900        // checksum.vemo, the tool line or a sampled file
#define VEMO_CKSUM_ERR_READ 0x0A00        // the sample (or checksum.vemo) could not be read
#define VEMO_CKSUM_ERR_SEEK 0x2600        // the sample offset could not be reached
#define VEMO_CKSUM_ERR_LSTAT 0x2700       // lstat of a listed file failed
#define VEMO_CKSUM_ERR_NO_DIR 0x3100      // no directory given
#define VEMO_CKSUM_ERR_NEG_OFFSET 0x3200  // the sample offset is negative
#define VEMO_CKSUM_ERR_MISMATCH 0x3800    // format error or mismatch
#define VEMO_CKSUM_ERR_TOOL 0x8100        // the checksum command failed

// VEMO_CKSUM_ERR_NO_DIR for a NULL or empty directory, else
// VEMOChecksumVerify(szDir, 0).
int VEMOChecksumVerifyDir(const char *szDir);

// Checks every entry of szDir/checksum.vemo (a path of at most 255
// characters); with blStrict the totals line is required. 0 or a code.
int VEMOChecksumVerify(const char *szDir, int blStrict);

// The sample of one listed file: *pPosition is the entry's sample position
// (offset plus size; negative for a random offset) and becomes the offset
// used; *pSum the sum of the sampled bytes, *pSize the size that the entry
// lists for it. 0 or a code.
int VEMOChecksumFileProbe(const char *szPath, int *pPosition, int *pSum, size_t *pSize);

// Compares the first two words of the tool line of the file the verifier
// checked last in this process with the two texts. 0 or a code
// (VEMO_CKSUM_ERR_OPEN when no tool line was produced yet).
int VEMOChecksumCompareCksum(const char *szChecksum, const char *szSize);

// Checks the one file `szName` of szDir against its entry line in
// szDir/checksum.vemo (the first line that names it), as VEMOChecksumVerify
// checks an entry. *pListed becomes 1 when the list has such a line; a
// directory without a list, or a list without the name, leaves it 0 and
// answers 0. A list that is no regular file (a link is not followed) or
// cannot be read gives VEMO_CKSUM_ERR_OPEN or VEMO_CKSUM_ERR_READ.
int VEMOChecksumVerifyFile(const char *szDir, const char *szName, int *pListed);

#ifdef __cplusplus
}
#endif

#endif

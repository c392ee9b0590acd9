/* Encrypted shares: their files live in an encrypted lower folder beside
 * the share folder (<parent>/@<name>@), and the share folder is the clear
 * view mounted on it while the share is unlocked.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SHARE_ENC_H
#define VEMO_SHARE_ENC_H

#include "vemo_share.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Steps of an encrypted share's life. */
typedef enum {
    VEMO_SHARE_ENC_LOCK = 1,
    VEMO_SHARE_ENC_UNLOCK = 2,
    VEMO_SHARE_ENC_KEY_WRITE = 3,
    VEMO_SHARE_ENC_KEY_VERIFY = 4,
    VEMO_SHARE_ENC_KEY_EXPORT = 5,
    VEMO_SHARE_ENC_PATH_GET = 6,
    VEMO_SHARE_ENC_KEY_RENAME = 7,
    VEMO_SHARE_ENC_DECRYPT = 8,
    VEMO_SHARE_ENC_REMOVE = 9
} VEMO_SHARE_ENC_ACTION;

/* Key modes. */
typedef enum {
    VEMO_SHARE_KEY_MODE_DECIDE = 1,
    VEMO_SHARE_KEY_MODE_AUTO = 2,
    VEMO_SHARE_KEY_MODE_HASH = 3,
    VEMO_SHARE_KEY_MODE_STORED = 4,
    VEMO_SHARE_KEY_MODE_EXPORT = 5
} VEMO_SHARE_KEY_MODE;

#define VEMO_SHARE_ENC_KEY_DIR "/usr/vemo/etc/.encrypt"

/* A request (caller storage, zeroed, then filled). */
typedef struct {
    char name[492];
    char keyFile[4095];
    char encPath[4095];
    char passphrase[64];
    short keyBytes;
    int keyMode;
    VEMOSHARE *share;
} VEMO_SHARE_ENC_REQUEST;

/* One step of an encrypted share's life. 0, or -1 (0x0D00, 0x0700 no
 * exported key, 0x8000 unknown action or key mode, 0xA800 wrong pass phrase
 * or unreadable key file, 0xA900 no key file, the codes of the steps). */
int VEMOShareEncryptionAction(int action, VEMO_SHARE_ENC_REQUEST *pRequest);
/* Checks the request's pass phrase against the share's key file (modes 2,
 * 3), reads the stored content into it (4), or takes an exported key file
 * (5). A missing key file of modes 2 and 3 is written when the share's
 * lower folder is empty or missing. 0, or -1. */
int KeyVerify(VEMO_SHARE_ENC_REQUEST *pRequest);
/* Fills encPath with the lower folder of the request's record. 0, or -1. */
int VEMOShareEncryptionPathGet(VEMO_SHARE_ENC_REQUEST *pRequest);

#ifdef __cplusplus
}
#endif

#endif

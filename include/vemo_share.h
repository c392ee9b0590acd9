/* Shared folders ("shares"): the share record, one heap block holding a
 * header and the texts its pointers point to, and the rules for share
 * names.
 *
 * Layout of a record: the texts are stored downward from byte cbUsed in
 * field order (the name occupies the last used bytes, the comment lies
 * before it, down to the read-only list), each with its NUL. A NULL or
 * empty text takes no room: its pointer points at the last used byte (the
 * name's NUL). Zero bytes lie between the header and the lowest text. No
 * text holds a CR or LF. Whoever receives a record frees it with
 * VEMOShareFree. */
#ifndef VEMO_SHARE_H
#define VEMO_SHARE_H

#include <stddef.h>

#include "vlibc_bdb.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status bits of a share. */
typedef enum {
    VEMO_SHARE_STATUS_LOCKED = 0x001,        /* encrypted, clear view not mounted */
    VEMO_SHARE_STATUS_ENCRYPTED = 0x002,
    VEMO_SHARE_STATUS_AUTODECRYPT = 0x004,   /* unlock at boot */
    VEMO_SHARE_STATUS_FORBIDDEN = 0x008,     /* everyone in group users refused */
    VEMO_SHARE_STATUS_SERVICE = 0x010,       /* folder of a built-in service */
    VEMO_SHARE_STATUS_MEDIAINDEX = 0x020,
    VEMO_SHARE_STATUS_FILEINDEX = 0x040,
    VEMO_SHARE_STATUS_EDIT_ACL = 0x080,
    VEMO_SHARE_STATUS_RECYCLE_BIN = 0x100,
    VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN = 0x200,
    VEMO_SHARE_STATUS_HIDE_UNREADABLE = 0x400
} VEMO_SHARE_STATUS;

/* Public access types (fType). */
#define VEMO_SHARE_FTYPE_RO 1
#define VEMO_SHARE_FTYPE_RW 2
#define VEMO_SHARE_FTYPE_NONE 4

/* FTP restrictions (ftpFlags). */
#define VEMO_SHARE_FTP_NO_LIST 0x1
#define VEMO_SHARE_FTP_NO_MODIFY 0x2
#define VEMO_SHARE_FTP_NO_DOWNLOAD 0x4

/* Class bits of VEMOShareNameClassGet. */
#define VEMO_SHARE_NAME_SERVICE 0x01
#define VEMO_SHARE_NAME_RESERVED 0x02
#define VEMO_SHARE_NAME_EXTERNAL 0x08
#define VEMO_SHARE_NAME_ESATA 0x10

typedef struct {
    char *szName;         /* never empty */
    char *szComment;
    char *szPath;         /* absolute */
    char *szNoAccessList; /* users and @groups refused */
    char *szRWList;       /* users and @groups with read-write access */
    char *szROList;       /* users and @groups with read-only access */
    int fType;            /* 1 read-only, 2 read-write for everyone, 4 none */
    int fBrowseable;
    int ftpFlags;
    int status;           /* VEMO_SHARE_STATUS bits */
    int cbAlloc;          /* bytes allocated for the whole block */
    int cbUsed;           /* bytes in use (header and texts) */
    int lenEncKey;        /* 16 or 32 */
} VEMOSHARE;

/* A new compact record (cbAlloc == cbUsed) copied from the template, whose
 * pointers may point anywhere; NULL on failure (0x0D00 missing template,
 * name or path, a negative fType, fBrowseable or ftpFlags, a text holding
 * CR or LF; 0x1200 a bad name; 0x9A00 a relative path; 0x0200). */
VEMOSHARE *VEMOShareAlloc(const VEMOSHARE *pTemplate);
/* Frees a record (NULL allowed). */
void VEMOShareFree(VEMOSHARE *pShare);

/* 1 when szName is a valid share name, else 0. */
int BlVLIBIsShareName(const char *szName);
/* Class bits of a name (VEMO_SHARE_NAME_*), -1 for NULL. */
int VEMOShareNameClassGet(const char *szName);
/* Status bits a name implies (service share, ACL editing, media indexing). */
int VEMOShareNameStatusGet(const char *szName);
/* "normal", "encrypt", "decrypt" or "other" for a status word into szBuf
 * (truncated to cbBuf bytes). 0. */
int ShareStatusTextGet(int status, char *szBuf, int cbBuf);
/* The name of a "[name]" section line into szBuf of cbBuf bytes: the text
 * after the first '[', cut at its last ']'. 0, or -1 (0x0D00). */
int ShareSectionNameParse(const char *szLine, char *szBuf, int cbBuf);

/* The stored form of a record (the share database's value): the 32-bit
 * record's image, every word little-endian, behind a lead word 0; its size
 * is the little-endian word at byte 44. A new heap block (freed with
 * free()), or NULL (0x0D00 no record or an empty name, 0x0200). */
void *VEMOShareDBPack(const VEMOSHARE *pShare);
/* Rebuilds a record from a stored value of cbValue bytes into the caller's
 * block *ppShare (NULL gets a new block, a small one is grown; cbAlloc then
 * holds the block's size). Every offset and each text's NUL is checked
 * against cbValue first. 0, or -1 (0x0D00; 0x4000 a damaged value, nothing
 * read outside it and the block unchanged; 0x0200 with *ppShare freed and
 * NULL). */
int VEMOShareDBUnPack(const void *pValue, size_t cbValue, VEMOSHARE **ppShare);

/* The share database /tmp/.db.vemoshare.3810: a B-tree of packed records
 * keyed by the upper-cased share name with its NUL, beside the reserved
 * sections of smb.conf ('#' + upper-cased name) and the bookkeeping
 * records. Callers hold lock bit 0x40 (shared to read, exclusive to
 * write). */
typedef struct {
    BdbHandle *pDb;
} VEMO_SHARE_DB;

/* Closes the handle and frees it (NULL allowed). */
void VEMOShareDBClose(VEMO_SHARE_DB *pShareDb);
/* 1 for the reserved sections "global", "home", "printers" (any case), 0
 * for a share section, -1 for NULL (0x0D00). */
int VEMOShareSectionTypeGet(const char *szSection);
/* The share of that name (any case) into the caller's block *ppShare.
 * 0, or -1 (0x0D00; 0x1400 absent or unreadable). */
int VEMOShareDBGet(VEMO_SHARE_DB *pShareDb, const char *szName, VEMOSHARE **ppShare);
/* Stores the record (checked again by VEMOShareAlloc) under its name; with
 * szOldName the old name's record is removed first, without it an existing
 * name fails with 0x1300. 0, or -1. */
int VEMOShareDBSet(VEMO_SHARE_DB *pShareDb, const char *szOldName, const VEMOSHARE *pShare);
/* Removes the share of that name. 0, or -1 (0x0D00; 0x2000 absent). */
int VEMOShareDBDelete(VEMO_SHARE_DB *pShareDb, const char *szName);
/* 1 when the upper-cased key of cbKey bytes (without its NUL) holds a share,
 * else 0 (0x1400 absent or unreadable). With szName of cbName bytes the
 * stored name is copied there (0 with it emptied when it does not fit,
 * 0x0100, or when the value is damaged, 0x4000). */
int VEMOShareDBCheckExists(VEMO_SHARE_DB *pShareDb, const char *szKey, int cbKey, char *szName, int cbName);
/* The next share of the handle's cursor into *ppShare; '#' records are
 * passed over and unreadable values logged and skipped. 0, or -1 (0xB500
 * after the last record). */
int VEMOShareDBCursorGet(VEMO_SHARE_DB *pShareDb, VEMOSHARE **ppShare);
/* Attribute kinds of VEMOShareDBGetByAttrStr. */
#define VEMO_SHARE_ATTR_PATH 1
/* The first share in key order whose folder is szShareAttr or holds it
 * (the text goes on with '/' after the folder) into *ppShare. 0, or -1
 * (0x0D00; 0x1400 none). */
int VEMOShareDBGetByAttrStr(VEMO_SHARE_DB *pShareDb, const char *szShareAttr, int attrType, VEMOSHARE **ppShare);
/* The public access type of smb.conf's "guest ok" and "writeable" values:
 * ("yes","yes") 2, ("yes","no") 1, ("no","no") 4; -1 otherwise (0x8000;
 * 0x0D00 for a missing value). */
int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable);
/* "guest ok" and "writeable" of fType (bits tested 4, 2, 1) into the two
 * buffers, each above 3 bytes. 0, or -1 (0x0D00; 0xB600 none of the
 * bits). */
int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable);
/* The share of that name (any case) into the caller's block *ppShare (NULL
 * gets a new block). 0, or -1 (0x0D00; 0x1400 no such share). */
int VEMOShareGet(const char *szName, VEMOSHARE **ppShare);
/* Appends the names of the shares of the kinds in `typeMask` (0x1 local,
 * 0x2 USB, 0x4 eSATA, 0x100 locked and 0x200 unlocked encrypted shares) to
 * *ppList (which may move). The number added, or -1. */
int VEMOShareEnum(SzList **ppList, int typeMask);
/* Rebuilds a share record from the share map of external disks under a
 * section name or GUID key into *ppShare. 1 built, 2 built and a share of
 * that name exists (0x1300), 0 no map entry, -1 failure (0x0D00). */
int VEMOShareMapGet(const char *szKey, VEMOSHARE **ppShare);
/* Rewrites a comma-separated list in place with each distinct item once
 * (byte-exact) and no empty items, in the order of a string map's keys.
 * 1, 0 for an empty list, or -1 (0x0D00 NULL, 0x0200). */
int RemoveSameUsers(char *szUserList);

#ifdef __cplusplus
}
#endif

#endif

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
 * VEMOShareFree.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VEMOShareSet and
 * VEMOShareDelete hold the lock bit FILE_LOCK_SMB, and inside it take
 * FILE_LOCK_VEMOINFO around each change of /etc/vemoinfo.conf; a move's
 * cancel callback is the process's while the move runs. */
#ifndef VEMO_SHARE_H
#define VEMO_SHARE_H

#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

#include "vlibc_bdb.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status bits of a share. */
typedef enum {
    VEMO_SHARE_STATUS_LOCKED = 0x001, /* encrypted, clear view not mounted */
    VEMO_SHARE_STATUS_ENCRYPTED = 0x002,
    VEMO_SHARE_STATUS_AUTODECRYPT = 0x004, /* unlock at boot */
    VEMO_SHARE_STATUS_FORBIDDEN = 0x008,   /* everyone in group users refused */
    VEMO_SHARE_STATUS_SERVICE = 0x010,     /* folder of a built-in service */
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
    char *szName; /* never empty */
    char *szComment;
    char *szPath;         /* absolute */
    char *szNoAccessList; /* users and @groups refused */
    char *szRWList;       /* users and @groups with read-write access */
    char *szROList;       /* users and @groups with read-only access */
    int fType;            /* 1 read-only, 2 read-write for everyone, 4 none */
    int fBrowseable;
    int ftpFlags;
    int status;    /* VEMO_SHARE_STATUS bits */
    int cbAlloc;   /* bytes allocated for the whole block */
    int cbUsed;    /* bytes in use (header and texts) */
    int lenEncKey; /* 16 or 32 */
} VEMOSHARE;

/* A new compact record (cbAlloc == cbUsed) copied from the template, whose
 * pointers may point anywhere; NULL on failure (0x0D00 missing template,
 * name or path, a negative fType, fBrowseable or ftpFlags, a text holding
 * CR or LF, a path ending in a backslash, blank or tab; 0x1200 a bad name;
 * 0x9A00 a relative path; 0x0200). */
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
 * 0, or -1 (0x0D00; 0x1400 absent; the read's code when the record cannot
 * be read even from the share database rebuilt from smb.conf). The reads of
 * this handle (get, existence check, walks, search by path) rebuild the
 * share database once when they fail for any reason but an absent key, and
 * then read the new file. */
int VEMOShareDBGet(VEMO_SHARE_DB *pShareDb, const char *szName, VEMOSHARE **ppShare);
/* Stores the record (checked again by VEMOShareAlloc) under its name; with
 * szOldName the old name's record is removed first, without it an existing
 * name fails with 0x1300. 0, or -1. */
int VEMOShareDBSet(VEMO_SHARE_DB *pShareDb, const char *szOldName, const VEMOSHARE *pShare);
/* Removes the share of that name. 0, or -1 (0x0D00; 0x2000 absent). */
int VEMOShareDBDelete(VEMO_SHARE_DB *pShareDb, const char *szName);
/* 1 when the upper-cased key of cbKey bytes (without its NUL) holds a share,
 * else 0 (0x1400 absent; the read's code when it cannot be read). With
 * szName of cbName bytes the stored name is copied there (0 with it emptied
 * when it does not fit, 0x0100, or when the value is damaged, 0x4000). */
int VEMOShareDBCheckExists(VEMO_SHARE_DB *pShareDb, const char *szKey, int cbKey, char *szName, int cbName);
/* The next share of the handle's cursor into *ppShare; '#' records are
 * passed over. 0, or -1 (0xB500 after the last record; 0x4000 for a value
 * that cannot be read, logged, the cursor past it). */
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
/* Rewrites a comma-separated list in place with each distinct item once
 * (byte-exact) and no empty items, in the order of a string map's keys.
 * 1, 0 for an empty list, or -1 (0x0D00 NULL, 0x0200). */
int RemoveSameUsers(char *szUserList);

/* ---- The share database file and its mirror smb.conf ------------------- */

#define VEMO_SHARE_DB_PATH "/tmp/.db.vemoshare.3810"
/* Rebuild files are "<this>.<pid>". */
#define VEMO_SHARE_DB_TMP_BASE "/tmp/.db.vemoshare.tmp"
#define VEMO_SHARE_SMB_CONF "/usr/vemo/etc/smb.conf"

/* Opens the share database, building it from smb.conf when it is missing,
 * too small, not a safe file of this user, damaged (VLIBCBdbVerify, or its
 * bookkeeping records unreadable) or older than smb.conf, and reopening it
 * when another process replaced it. NULL on failure (0x0900 when there is
 * no database and none could be built, also when a damaged one could not be
 * rebuilt). */
VEMO_SHARE_DB *VEMOShareDBOpen(void);
/* Opens the database file szPath into *ppShareDb (a handle already there
 * is closed and replaced). A file other than the share database that does
 * not exist is created and built from smb.conf (1); a share database that
 * cannot be opened is rebuilt first. 1 created and built, 0 opened, -1. */
int ShareDBOpenPath(VEMO_SHARE_DB **ppShareDb, const char *szPath);
/* Builds a new database from smb.conf in a rebuild file and renames it over
 * the share database. 0, or -1 (the old database stays). */
int VEMOShareDBRebuild(void);
/* Rebuilds or reopens *ppShareDb as needed: 0 current, 1 rebuilt or
 * reopened (the handle now reads the new file), -1 failure (when the file
 * was found damaged and could not be rebuilt, the handle is closed and
 * *ppShareDb is NULL). */
int VEMOShareDBCheckAndRebuild(VEMO_SHARE_DB **ppShareDb);
/* Fills the database from the smb.conf stream and stores the stream's
 * modification time as the sync time. A section with faults of its own is
 * logged and left out; memory, cache or database failures fail the build.
 * 0, or -1. */
int VEMOShareDBBuild(FILE *fpConf, VEMO_SHARE_DB *pShareDb);
/* Stores one section read from smb.conf: kind 1 the body lines of a
 * reserved section (pList, item 0 its name), kind 0 the pairs of a share
 * section (pHash). 0, or -1 (0x0D00, 0x2200 unknown kind, an empty
 * section, or the failure of the record or the store). */
int ShareDBSetOne(VEMO_SHARE_DB *pShareDb, const SzList *pList, const SzHash *pHash, const char *szName, int secType);

/* Kinds of shares to enumerate, OR-ed into a mask. */
typedef enum {
    VEMO_SHARE_ENUM_LOCAL = 0x1,      /* plain shares on internal volumes */
    VEMO_SHARE_ENUM_USB = 0x2,        /* the shares of USB volumes */
    VEMO_SHARE_ENUM_ESATA = 0x4,      /* the shares of eSATA volumes */
    VEMO_SHARE_ENUM_LOCKED = 0x100,   /* encrypted and locked */
    VEMO_SHARE_ENUM_UNLOCKED = 0x200, /* encrypted and unlocked */
    VEMO_SHARE_ENUM_ALL = 0x307
} VEMO_SHARE_ENUM_TYPE;

/* The callbacks of an enumeration: start and finish (both or neither) run
 * before and after it with the caller's argument; the filter keeps a record
 * by answering 0. */
typedef struct VEMO_SHARE_ENUM_CB {
    int (*start)(void *pArg);
    int (*filter)(const struct VEMO_SHARE_ENUM_CB *pCb, const VEMOSHARE *pShare, int mask);
    int (*finish)(void *pArg);
} VEMO_SHARE_ENUM_CB;

/* Pushes the names of the records the filter keeps onto *ppList, in key
 * order. The number pushed, or -1 (0x0D00). */
int VEMOShareDBEnumInternal(VEMO_SHARE_DB *pShareDb, SzList **ppList, const VEMO_SHARE_ENUM_CB *pCb, void *pArg,
                            int mask);
/* 0 when the record is of a kind of the mask (1 to 0x307), else -1 (0x0D00
 * for a mask outside that range or no record). */
int VEMOShareDBEnumTypeMatched(const VEMOSHARE *pShare, int mask);

/* A record from the pairs of an smb.conf share section, its user lists
 * normalised against the user and group caches. NULL on failure (0x0D00,
 * 0x0900 caches, the codes of VEMOShareAlloc). */
VEMOSHARE *ShareAllocFromConf(const char *szName, const SzHash *pHash);
/* Rewrites smb.conf whole from the database (reserved sections first, then
 * the shares in key order) and stores its time as the sync time. 0, or -1
 * (smb.conf and the sync time unchanged). */
int VEMOShareDBDump(VEMO_SHARE_DB *pShareDb);

/* ---- Reads: each takes lock bit 0x40 shared for up to 5 s (0x0400) ---- */

/* The share of that name (any case) into *ppShare (NULL gets a new block,
 * a small one is grown). 0, or -1 (0x1400 no such share). */
int VEMOShareGet(const char *szName, VEMOSHARE **ppShare);
/* Appends the names of the shares of the kinds in the mask (key order).
 * The number appended, or -1. */
int VEMOShareEnum(SzList **ppList, int mask);
/* The folder of the named share into szBuf (truncated to cbBuf). 0, or -1. */
int VEMOSharePathGet(const char *szName, char *szBuf, int cbBuf);
/* The share that holds the path (attrType 1) into *ppShare. 0, or -1
 * (0x1400 none). */
int VEMOShareGetByAttrStr(const char *szShareAttr, int attrType, VEMOSHARE **ppShare);
/* The volume root of a share path into szVolPath (truncated). 0, or -1
 * (0x0D00, 0xBE00 on no volume). Takes no lock. */
int VEMOShareNamePathGet(const char *szSharePath, char *szVolPath, int sizeVolPath);
/* 1 when the absolute path is a directory (links followed), 0 when it is
 * missing or another kind, -1 (0x0D00 for "/" or a relative path; a failed
 * stat other than ENOENT). */
int VEMOShareCheckFolderState(const char *szPath);
/* 1 when the absolute path lies in a recycle bin ("#recycle" at the root of
 * its share, or at the root of a user's home in the home share), 0 when not
 * or on failure (0x0D00 for a relative path or one in no share). */
int VEMOShareIsShareRecycle(const char *szPath);

/* ---- The share map of external disks ------------------------------------ */

#define VEMO_SHARE_MAP_PATH "/usr/vemo/etc/share_right.map"

/* Records the smb.conf section of an external share in the map, under its
 * name or under the GUID key of its partition (the name's section then
 * holds only "guid"). szName is the name it was known by (the old name of
 * a renamed share). 0 (also when the share needs no entry), or -1. Callers
 * hold lock bit 0x40 exclusively. */
int VEMOShareMapSet(const char *szName, const VEMOSHARE *pShare, const char *szGuid);
/* Rebuilds the record of a map section (a name or a GUID key; a name
 * section holding "guid" leads to that key, one level only) into a new
 * block in *ppShare. 1 built, 2 built and a share of its name is in the
 * database (0x1300), 0 no map entry, -1 failure. */
int VEMOShareMapGet(const char *szKey, VEMOSHARE **ppShare);

/* ---- USB and SD copy destinations ---------------------------------------- */

/* Copy kinds. */
#define VEMO_USBCOPY_USB 1
#define VEMO_USBCOPY_SD 2
/* The default destination share, and no destination. */
#define SZK_USBCOPY_FOLDER_DEFAULT "public"
#define SZK_EMPTY_FOLDER_DEFAULT ""

/* Stores the share's name (NULL: no destination) as the destination of the
 * kind in /etc/vemoinfo.conf and tells the event daemon whether the device
 * being applied fits into it (signal 10) or not (12). 0, or -1. */
int USBCopySetDestFolder(int kind, const VEMOSHARE *pShare);
/* The destination of the kind into szBuf (cbBuf bytes); a missing one, or
 * one whose share is gone, is first set to "public" (or to none when
 * "public" does not exist). 0, or -1 (0x0D00; the failure of the lookup). */
int USBCopyGetDestFolder(int kind, char *szBuf, int cbBuf);
/* Moves the destination off a share being removed: 0 not concerned, 1
 * reset (to "public", or to none when "public" itself goes), -1. */
int USBCopyResetShareFolder(int kind, const char *szCurrent, const char *szRemoved);
/* Sets the destination of the kind to "public", or to none without that
 * share. 0, or -1. */
int USBCopySetUsbCopyFolderToDefault(int kind);
/* 1 when the share "public" exists (its name copied into szBuf), 0 when
 * not, -1 (bad arguments, a name longer than cbBuf - 1, another lookup
 * failure). */
int CheckUsbDefaultFolderExist(int kind, char *szBuf, int cbBuf);
/* Sends signal 10 or 12 to the event daemon of /var/run/razor.pid on a box
 * with USB or SD copy. 0 sent, -1 not. */
int USBCopyNotifyDaemon(int sig);

/* ---- Recycle bins ---------------------------------------------------------- */

/* Switches the recycle bin of the share (1 on, other values off); "home"
 * (any case) is the home share's setting enable_homeshare_recyclebin. The
 * record is stored even when the bit did not change. 0, or -1. */
int VEMOShareRecycleStatusSet(const char *szShare, int blEnable);
/* Makes the recycle bin visible to administrators only (1) or to everyone;
 * nothing is written when the bit is as wished, nor for "home". 0, or -1. */
int VEMOShareRecycleAdminOnlySet(const char *szShare, int blAdminOnly);
/* The one-time upgrade of the old switch cifs_recycle_bin_enabled: when it
 * is "yes" (any case) every share and the home share get their recycle bin
 * on; the key is then removed. 0, or -1 (the key kept). */
int VEMOShareRecycleBinConfUpgrade(void);

/* ---- Share-to-share backup watches --------------------------------------- */

#define VEMO_S2S_RM_WATCHED "/usr/vemo/bin/s2s_rmWatchedShare"
#define VEMO_S2S_ADD_WATCHED "/usr/vemo/bin/s2s_addWatchedShare"
#define VEMO_S2S_SYNC_REALTIME "/usr/vemo/bin/s2s_syncShareRealtimeTask"

/* After a share change, on a box with "support_s2s": a share whose folder
 * (the lower folder of an encrypted one) changed is removed from the watch
 * and added under its new name and path; a switch of automatic unlock alone
 * resynchronises it. 0 (also when there is nothing to do or the tools are
 * missing), or -1 (0x0D00, a tool that could not be run). */
int backup_s2s_watchedshare_update(const VEMOSHARE *pOld, const VEMOSHARE *pNew);
/* Before a share is deleted: removes it from the watch. 0, or -1. */
int backup_s2s_watchedshare_delete(const VEMOSHARE *pShare);

/* ---- Changing and removing shares ---------------------------------------- */

struct MResult;
/* The options of a copy (owned by the copy engine). */
typedef struct _tag_VEMO_COPY_OPTION_ VEMO_COPY_OPTION;

/* Creates (szOldName NULL) or changes the share with every side effect.
 * 0, or -1 (0x1300 the share exists already). */
int VEMOShareSet(const char *szOldName, const VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption);
/* Deletes the named shares, a result code per share in *ppMResult (an
 * allocated MResult). 0 when at least one share was deleted and no plug-in
 * error was recorded, else -1. */
int VEMOShareDelete(const char **rgszNames, int nShares, int blRemoveData, struct MResult **ppMResult);
/* Steps of VEMOShareMove. */
#define VEMO_SHARE_MOVE_TO_TMP 1   /* copy into <volume root>/@tmp/<base> of the new path */
#define VEMO_SHARE_MOVE_FROM_TMP 2 /* move the staged copy into place, remove the old folder */
#define VEMO_SHARE_MOVE_BOTH 3     /* step 1 then step 2; a failed step 2 removes the staged copy */
#define VEMO_SHARE_MOVE_CLEAN 4    /* remove the staged copy */
#define VEMO_SHARE_MOVE_DIRECT 8   /* copy straight to the new path, then remove the old folder */
/* Moves share data between volumes through the new volume's "@tmp". The
 * old folder is removed only after a complete copy is in place. 0, or -1
 * (0x0D00, 0x8300, 0x8400, 0x3900, 0x3A00, 0x3B00, 0x3C00). */
int VEMOShareMove(const char *szOldPath, const char *szNewPath, int step, const VEMO_COPY_OPTION *pOption);
/* Copies a folder to an external volume through its "@tmp" folder and
 * moves it into place. 0, or -1. */
int VEMOCopyDirToExternal(const char *szSource, const char *szTarget, int blKeepSource,
                          const VEMO_COPY_OPTION *pOption);
/* Moves a folder aside to <volume root>/@tmp/<path below the root>.<seconds>
 * (the staged path into szOut, truncated). 0, or -1 (0x0D00, 0x9A00,
 * 0x2900, 0x8400, 0x3C00, 0x3A00). */
int VEMOShareMove2Tmp(const char *szPath, char *szOut, int cbOut);
/* Removes a folder below a volume root with "/bin/rm -Rf" and then its
 * attribute store; flag 0x1 keeps it. A volume root, a path outside a
 * volume, with "." or "..", or ending in a symbolic link is left alone.
 * 1 (also when nothing was removed), or -1 (0x0D00). */
int SHAREIRemoveDir(const char *szPath, int flags);
/* Makes a destination folder with the mode; an existing one stays with
 * blKeep, else it is removed first. 0, or -1 (0x0D00, 0x3900, 0x2900,
 * 0x3C00). */
int VEMOShareSetDestFolder(const char *szPath, int blKeep, mode_t mode);

#ifdef __cplusplus
}
#endif

#endif

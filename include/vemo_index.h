/* The clients of the indexing daemons: the box's indexing capabilities, the
 * file-index daemon (one SQLite index database and one change queue per
 * share, requests on /tmp/fileindexd.sck) and the media-indexing daemon (one
 * system-wide change queue, woken by SIGUSR1).
 *
 * The file-index database and queue of a share lie in the attribute folder
 * of the share's folder: /volume1/@eaDir/photo/VEMO@.fileindexdb and
 * /volume1/@eaDir/photo/VEMO@file_index_queue for the share at
 * /volume1/photo.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); a change queue is appended
 * to under its own flock, so several processes may queue changes at once, and
 * the capabilities are remembered for the process. */
#ifndef VEMO_INDEX_H
#define VEMO_INDEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Capabilities ----------------------------------------------------- */

/* Each is read once per process from /etc.defaults/vemoinfo.conf
 * ("supportphoto", "supportmediaservice", "supportvideohall",
 * "supportphotopersonal", "supportfileindex"; set when "yes" in any case):
 * 1 set, 0 not. */
int IndexSupportPhoto(void);
int IndexSupportMediaService(void);
int IndexSupportVideoHall(void);
int IndexSupportPhotoPersonal(void);
int IndexSupportFileIndex(void);
/* 1 when any of the four media capabilities is set, else 0. */
int IndexSupportMedia(void);
/* Reads all five at once; 1 when any is set, else 0. */
int IndexSupportLoad(void);

/* ---- File index --------------------------------------------------------- */

#define VEMO_FINDEX_SOCKET "/tmp/fileindexd.sck"
#define VEMO_FINDEX_DB_NAME "VEMO@.fileindexdb"
#define VEMO_FINDEX_QUEUE_NAME "VEMO@file_index_queue"
#define VEMO_FINDEX_SQL "/usr/vemo/etc.defaults/fileindex.sql"
#define VEMO_FINDEX_SQLITE3 "/usr/vemo/bin/sqlite3"

/* Requests to the daemon. */
#define VEMO_FINDEX_OP_START 0
#define VEMO_FINDEX_OP_STOP 1

/* Change codes of VEMOIndexFindexAdd and the queue lines they write (paths
 * relative to the share folder). */
typedef enum {
    VEMO_FINDEX_ADD = 1,      /* "a:<path>" created or copied in */
    VEMO_FINDEX_DELETE = 2,   /* "d:<path>" removed */
    VEMO_FINDEX_MOVE_IN = 3,  /* "A:<path>" moved in (also out of a recycle bin) */
    VEMO_FINDEX_RENAME = 4,   /* "N:<new>:<old>" */
    VEMO_FINDEX_UPDATE = 5,   /* "U:<path>" */
    VEMO_FINDEX_MOVE_OUT = 6, /* "D:<path>" moved away (also into a recycle bin) */
    VEMO_FINDEX_NONE = 7,     /* nothing is written */
    VEMO_FINDEX_REINDEX = 8   /* "R:" the whole share */
} VEMO_FINDEX_CODE;

/* The path of the share's index database, or of its change queue, into
 * the buffer of cbOutLen bytes. The path's length, or -1 (0x0D00, the
 * share lookup's code, 0xC300 too long). */
int VEMOShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen);
int VEMOShareFindexQueuePathGet(const char *szName, char *szOutQuenePath, int cbOutLen);

/* Asks the daemon to start (0) or stop (1) indexing the share (one 500-byte
 * request, a 4-byte reply; 5 s time-outs each way). 0, or -1 (0xD100,
 * 0x0900 no daemon, 0x0B00 request not sent, 0x0A00 no reply; a negative
 * reply fails without a code). */
int VEMOIndexFindexNotify(const char *szName, int op);
/* 1 when the volume of the share folder has at least 10 MiB free, 0 when
 * not, -1 (0x0D00, 0x8300 no volume, statfs failure). */
int VEMOIndexFindexIsSpaceEnough(const char *szSharePath);
/* Switches file indexing of the share on (1: a fresh database made with
 * sqlite3 from fileindex.sql, a full re-index queued, the daemon told) or
 * off (any other value: the daemon told, database, journal, queue and its
 * work copy removed). 0, or -1 (0x0D00, 0xD100, lookup and tool codes;
 * shares of external volumes cannot be indexed). */
int VEMOShareFindexSet(int blEnable, const char *szName);
/* Queues one change of a file in its share's change queue. szPath2 is the
 * old path of a rename (code 4). Failures go to the error state (0xD100,
 * 0x0D00 bad or unindexable path, 0xD200 share not indexed) or, for the
 * queue file, to the log only. */
void VEMOIndexFindexAdd(const char *szPath, const char *szPath2, int code);
/* 1 when the share holding the path has file indexing on, else 0. */
int VEMOIndexFindexIsEnabled(const char *szPath);

/* ---- Media index -------------------------------------------------------- */

#define VEMO_MEDIA_QUEUE "/var/spool/vemo_indexing_queue"
#define VEMO_MEDIA_PID_FILE "/var/run/vemoindexd.pid"
#define VEMO_MEDIA_MARKER "/tmp/vemoindex.timestamp"

/* Change types of the media queue (paths absolute). */
typedef enum {
    VEMO_MEDIA_FILE_ADD = 1,      /* "a:<path>" */
    VEMO_MEDIA_FILE_DELETE = 2,   /* "d:<path>" */
    VEMO_MEDIA_FOLDER_ADD = 3,    /* "A:<path>" */
    VEMO_MEDIA_FILE_RENAME = 4,   /* "n:<new>:<old>" */
    VEMO_MEDIA_FOLDER_DELETE = 7, /* "D:<path>" */
    VEMO_MEDIA_PASS_O = 8,        /* "O:<path>", unchecked */
    VEMO_MEDIA_PASS_o = 9,        /* "o:<path>", unchecked */
    VEMO_MEDIA_REINDEX = 10,      /* "R:<path>" */
    VEMO_MEDIA_FOLDER_RENAME = 11 /* "N:<new>:<old>" */
} VEMO_MEDIA_TYPE;

/* Queues one change for a path that media indexing applies to and wakes
 * the daemon; szPath2 is the old path of a rename (types 4 and 11). A tag
 * puts "<tag>:<flag 1 or 0>:" before the line. 0 (also when nothing applies
 * or the box has no media indexing), or -1 (0x0D00 bad arguments; a failed
 * write, a refused type or a re-index already queued without a code). */
int VEMOIndexAddEx(const char *szPath, const char *szPath2, int type, const char *szTag, int flag);
/* VEMOIndexAddEx without a tag. */
int VEMOIndexAdd(const char *szPath, const char *szPath2, int type);
/* The same for a folder without a second path; type 2 becomes 7. */
int VEMOIndexFolderAdd(const char *szPath, int type);

#ifdef __cplusplus
}
#endif

#endif

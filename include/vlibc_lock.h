/* Lock files under /tmp/lock/: advisory flock locks, one file per bit,
 * taken and released by bit mask, counted within the process.
 *
 * Threads and processes: the locks exclude other processes; takes are counted
 * within the process, so they never exclude its own threads, and the lock
 * table is the process's (the SDK's rule (docs/architecture.md)). */
#ifndef VLIBC_LOCK_H
#define VLIBC_LOCK_H

#ifdef __cplusplus
extern "C" {
#endif

/* The directory of the lock files. */
#define VLIBC_LOCK_DIR "/tmp/lock"

/* One bit per lock file /tmp/lock/lock_<name>. The low four bits of a lock
 * argument are never lock bits: they carry the flock operation. */
typedef enum {
    FILE_LOCK_PW = 0x10,                     /* /tmp/lock/lock_pw */
    FILE_LOCK_GR = 0x20,                     /* /tmp/lock/lock_gr */
    FILE_LOCK_SMB = 0x40,                    /* /tmp/lock/lock_smb */
    FILE_LOCK_RC = 0x80,                     /* /tmp/lock/lock_rc */
    FILE_LOCK_HOST = 0x100,                  /* /tmp/lock/lock_host */
    FILE_LOCK_EXPORTS = 0x200,               /* /tmp/lock/lock_exports */
    FILE_LOCK_NW = 0x400,                    /* /tmp/lock/lock_nw */
    FILE_LOCK_VEMOINFO = 0x800,              /* /tmp/lock/lock_vemoinfo */
    FILE_LOCK_APPLE = 0x1000,                /* /tmp/lock/lock_apple */
    FILE_LOCK_SNMP = 0x2000,                 /* /tmp/lock/lock_snmp */
    FILE_LOCK_WIN = 0x4000,                  /* /tmp/lock/lock_win */
    FILE_LOCK_TAPEBKP = 0x8000,              /* /tmp/lock/lock_tapebkp */
    FILE_LOCK_CONNECT = 0x10000,             /* /tmp/lock/lock_connect */
    FILE_LOCK_USBIDMAP = 0x20000,            /* /tmp/lock/lock_usbidmap */
    FILE_LOCK_DUSERUID = 0x40000,            /* /tmp/lock/lock_duseruid */
    FILE_LOCK_DUSERGID = 0x80000,            /* /tmp/lock/lock_dusergid */
    FILE_LOCK_FSTAB = 0x100000,              /* /tmp/lock/lock_fstab */
    FILE_LOCK_HOTSWAP = 0x200000,            /* /tmp/lock/lock_hotswap */
    FILE_LOCK_SPACE = 0x400000,              /* /tmp/lock/lock_space */
    FILE_LOCK_TTYS1 = 0x800000,              /* /tmp/lock/lock_ttys1 */
    FILE_LOCK_SRVMGR = 0x1000000,            /* /tmp/lock/lock_srvmgr */
    FILE_LOCK_VEMOMOUNT = 0x2000000,         /* /tmp/lock/lock_vemomount */
    FILE_LOCK_LUNBKPTASK = 0x4000000,        /* /tmp/lock/lock_lunbkptask */
    FILE_LOCK_LUNBKP_ENV = 0x8000000,        /* /tmp/lock/lock_lunbkp_env */
    FILE_LOCK_PKG = 0x10000000,              /* /tmp/lock/lock_pkg */
    FILE_LOCK_FTP_CURRLOG = 0x20000000,      /* /tmp/lock/lock_ftp_currlog */
    FILE_LOCK_SSHD_REFERNCE = 0x40000000,    /* /tmp/lock/lock_sshd_refernce */
    FILE_LOCK_SFTP_CURRLOG = (int)0x80000000 /* /tmp/lock/lock_sftp_currlog */
} FileLockBits;

/* The rows after those of FileLockBits, named by the bits of a second lock
 * word that has the same layout (its low four bits are never lock bits).
 * A take of bits of both words visits every row of FileLockBits first, then
 * these, in this order: so a process that needs the task store and
 * /etc/crontab takes the store's bit first. */
typedef enum {
    FILE_LOCK2_SCHEDTASK = 0x10, /* /tmp/lock/lock_schedtask: the scheduled-task store */
    FILE_LOCK2_CRONTAB = 0x20    /* /tmp/lock/lock_crontab: /etc/crontab */
} FileLockBits2;

/* The flock operation OR-ed into the low four bits of a lock argument. */
#define FILE_LOCK_SHARED 5    /* LOCK_SH | LOCK_NB: readers */
#define FILE_LOCK_EXCLUSIVE 6 /* LOCK_EX | LOCK_NB: writers */
#define FILE_LOCK_OP_MASK 0xF

/* Takes every bit of `lockArg` (bits OR FILE_LOCK_SHARED or
 * FILE_LOCK_EXCLUSIVE), retrying every 50 ms for up to `timeout` seconds
 * (0: one attempt). All or nothing. 0, or -1 (0x0400; 0x0C00, 0x0900 when
 * the lock directory or a lock file cannot be made). A bit this process holds
 * shared cannot be taken exclusive (0x0400 at once). */
int VLIBCFileLock(int lockArg, int timeout);

/* VLIBCFileLock over both words: the bits of `lockArg` (with the flock
 * operation in its low four bits, which may be all it holds) and those of
 * `lockBits2` (FileLockBits2, low four bits zero), all or nothing. */
int VLIBCFileLock2(int lockArg, int lockBits2, int timeout);

/* Drops one take of each held bit of `lockBits` (the low four bits are
 * ignored); the last one unlocks and closes the file. 0, or -1 (0x0500). */
int VLIBCFileUnlock(int lockBits);

/* VLIBCFileUnlock over both words. */
int VLIBCFileUnlock2(int lockBits, int lockBits2);

/* Makes sure /tmp/lock/ is a root-owned directory not writable by group or
 * others (created 0755 when missing) and every lock file exists. 0, or -1
 * (0x0C00 directory, 0x0900 lock file). */
int VLIBCFileLockCheckDir(void);

/* In a forked child: forgets every lock of the parent without unlocking it
 * (closes the child's copies). 0, or -1 when a close failed. */
int VLIBCFileLockCloseAll(void);

#ifdef __cplusplus
}
#endif

#endif

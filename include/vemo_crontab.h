/* Crontab schedules: one line of the system crontab /etc/crontab that runs
 * a command as root at a fixed minute on a set of weekdays, either at one
 * hour or at every step hours between a first and a last hour.
 *
 * A schedule line is written as "%d\t%s\t*\t*\t%s\troot\t%s" (minute, hour
 * field, weekday field, command). The command is also the line's key: the
 * line of a key is the first line of /etc/crontab whose command field (the
 * text after the user field) is the key, or begins with the key followed by
 * a blank; blanks before the key do not count. Comment lines never match.
 * Every other line of the file is kept byte for byte by the writers, and
 * the file is left with mode 0644.
 *
 * A command that names the old task runner (VEMO_SCHED_TASK_RUNNER_OLD) is
 * written with the runner in its place, and is found, replaced and removed
 * under that same translation: its line is the line of the runner's command.
 *
 * crond rereads the file when it gets SIGHUP: the variants without "NoHup"
 * send it to the pid written in /var/run/crond.pid.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). Every writer of
 * /etc/crontab (these functions and the task scheduler's rewrite of its task
 * lines) holds the crontab's lock bit (FILE_LOCK2_CRONTAB, vlibc_lock.h)
 * exclusive, waiting up to 30 s, and VEMOScheduleGet holds it shared: lines
 * written from several processes at once are all kept. A process that also
 * needs the task store's bit takes that one first. */
#ifndef VEMO_CRONTAB_H
#define VEMO_CRONTAB_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_CRONTAB_PATH "/etc/crontab"
#define VEMO_CROND_PID_PATH "/var/run/crond.pid"

/* The task runner that the scheduled tasks' lines of /etc/crontab run as
 * root: a root-owned program that the box's image installs. Older builds
 * named it in /tmp, where any local user could put a program of their own
 * first; a line whose command is that old runner is the system's own task
 * line, and the writers of /etc/crontab give it the runner instead. */
#define VEMO_SCHED_TASK_RUNNER "/usr/vemo/bin/vemoschedtask"
#define VEMO_SCHED_TASK_RUNNER_OLD "/tmp/vemoschedtask"

/* The weekday mask of every day. */
#define VEMO_SCHEDULE_EVERY_DAY 0x7f
/* The size of the command field. */
#define VEMO_SCHEDULE_COMMAND_SIZE 1024

/* One crontab schedule; caller-owned. */
typedef struct {
    int wdayMask;                               /* bit d: weekday d (0 Sunday ... 6 Saturday); 127 every day */
    int firstHour;                              /* 0..23 */
    int hourStep;                               /* 0..23; 0: once a day, at the first hour */
    int lastHour;                               /* 0..23, not below the first hour */
    int minute;                                 /* 0..59 */
    int runsPerDay;                             /* filled by VEMOScheduleGet only */
    char szCommand[VEMO_SCHEDULE_COMMAND_SIZE]; /* the command, also the line's key */
} VEMOSCHEDULE, *PVEMOSCHEDULE;

/* Reads the line of `szCommand` into `pSchedule` (its command field gets the
 * first word of the line's command). 1 when found and parsed, 0 when there
 * is no such line (0x2000), -1 on error (the record is then left as it
 * was). */
int VEMOScheduleGet(const char *szCommand, PVEMOSCHEDULE pSchedule);

/* Validates the schedule and writes its line, then signals crond. With
 * `append` non-zero the line is added at the end of /etc/crontab; with 0
 * the line of the same command is replaced, or added when there is none.
 * A command that is empty, only blanks (spaces, tabs, vertical tabs, form
 * feeds) or holds a line break is refused (0x0D00).
 * 0, or -1. */
int VEMOScheduleSet(const VEMOSCHEDULE *pSchedule, int append);

/* VEMOScheduleSet without the signal to crond. */
int VEMOScheduleSetNoHup(const VEMOSCHEDULE *pSchedule, int append);

/* Removes the line of the command and signals crond; a command without a
 * line is no error. 0, or -1. */
int VEMOScheduleRemove(const char *szCommand);

/* VEMOScheduleRemove without the signal to crond. */
int VEMOScheduleRemoveNoHup(const char *szCommand);

/* The shared writer: replaces the line of `szKey` by `szLine`, appends
 * `szLine` when no line has the key, or with `szLine` NULL removes the line
 * of the key (none is no error); then sets mode 0644 and, when `hup` is 1,
 * signals crond. A key that is empty or only blanks, or a key or line
 * holding a line break, is refused (0x0D00). 0, or -1. */
int crontab_update_crontab(const char *szKey, const char *szLine, int hup);

#ifdef __cplusplus
}
#endif

#endif

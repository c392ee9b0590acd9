// The backup kinds whose schedules move from /etc/crontab to the task
// scheduler, and the command line of one backup task.
#ifndef VEMO_UPDATER_BACKUP_SCHED_H
#define VEMO_UPDATER_BACKUP_SCHED_H

#include <string>

namespace vemo::migrate {

enum {
    kBackupLocal = 0,
    kBackupNet = 1,
    kBackupS3 = 2,
    kBackupLocalLun = 3,
    kBackupNetLun = 4,
};

struct BackupKind {
    int code;
    const char *szFile;     // the kind's [section] file, one section per task
    const char *szProgram;  // the backup program
    const char *szFormat;   // the command: program, then section name
    const char *szApp;
    const char *szAction;
};

// The kind of a code, or NULL.
const BackupKind *BackupKindOf(int code);

// The command of the task of that section. False (logged) for a section
// name that a command line cannot carry: one holding a double quote, a
// backslash, a dollar sign or a backquote.
bool BackupCommand(const BackupKind &kind, const char *szSection, std::string &cmd);

// Moves the crontab schedule of one task into a new scheduled task and
// writes its id (-1: no schedule) as schedule_id of the section; the
// crontab line is removed only once the id is stored. 0, or -1.
int UpdateBackupTaskToSched(const char *szCmd, const char *szFile, const char *szSection, int kind);

}  // namespace vemo::migrate

#endif

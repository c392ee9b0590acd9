/* Scheduled tasks: the task record and its accessors, the stored key/value
 * form of a task, task-list sorting, dates and the next trigger time.
 *
 * Callers never touch the fields of a VEMO_SCHED_TASK directly: they read
 * and write it through one setter and one getter per field. Setters take the
 * task first; getters take their output first: (value pointer, task) for
 * numbers and yes/no answers, (buffer, buffer size, task) for texts. Every
 * accessor returns 0, or -1 with 0x0D00 for a missing argument. Texts are
 * copied with "%s" and cut to the field (or buffer) size less one.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); two conversions below return
 * process-wide buffers, and the random seed is set once per process. The
 * task operations of the schedule back end hold the task store's lock bit
 * (FILE_LOCK2_SCHEDTASK, vlibc_lock.h), exclusive to change the store (a new
 * task's id is chosen under the same hold that stores it) and shared to
 * read it, waiting up to 30 s; a change takes the crontab's bit after it. A
 * caller that holds the store's bit shared cannot save a task. */
#ifndef VEMO_SCHED_H
#define VEMO_SCHED_H

#include <stddef.h>
#include <stdint.h>

#include "vemo_plugin.h"
#include "vlibc_szhash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Back ends that own tasks. */
#define VEMO_SCHED_BACKEND_SCHEDULE (-2)  /* "vemoschedule" */
#define VEMO_SCHED_BACKEND_AUTOPOWER (-3) /* "vemoautopower" */

/* Text field sizes, NUL included. */
#define VEMO_SCHED_NAME_SIZE 4096
#define VEMO_SCHED_TRIGGER_SIZE 1024
#define VEMO_SCHED_WEEK_SIZE 8
#define VEMO_SCHED_EDIT_DIALOG_SIZE 1024
#define VEMO_SCHED_EDIT_FORM_SIZE 1024
#define VEMO_SCHED_APP_SIZE 1024
#define VEMO_SCHED_APP_NAME_SIZE 1024
#define VEMO_SCHED_APP_ARGS_SIZE 8192
#define VEMO_SCHED_ACTION_SIZE 1024
#define VEMO_SCHED_CMD_SIZE 16384

typedef enum {
    VEMO_SCHED_STATE_DISABLED = 0,
    VEMO_SCHED_STATE_ENABLED = 1,
    VEMO_SCHED_STATE_NOT_EXISTED = 2, /* set by a lookup that found nothing */
} VEMO_SCHED_STATE;

typedef enum {
    VEMO_SCHED_TYPE_ONCE = 0,
    VEMO_SCHED_TYPE_DAILY = 1,
    VEMO_SCHED_TYPE_WEEKLY = 2,
    VEMO_SCHED_TYPE_MONTHLY = 3,
    VEMO_SCHED_TYPE_YEARLY = 4,
} VEMO_SCHED_TYPE;

/* One scheduled task; several form a list by their next link. A flag means
 * yes only when it is exactly 1. State and type hold VEMO_SCHED_STATE and
 * VEMO_SCHED_TYPE values. */
typedef struct VEMO_SCHED_TASK {
    struct VEMO_SCHED_TASK *next; /* next task of a list; NULL ends it */
    int32_t backend;              /* owning back end (VEMO_SCHED_BACKEND_*) */
    int32_t id;                   /* id inside the back end; -1: not stored yet */
    uint32_t owner;               /* uid of the owner (0 root) */
    char szName[VEMO_SCHED_NAME_SIZE];
    char szNextTriggerTime[VEMO_SCHED_TRIGGER_SIZE]; /* "YYYY-MM-DD HH:MM" or "N/A"; never stored */
    int32_t state;
    int32_t type;
    char szWeek[VEMO_SCHED_WEEK_SIZE]; /* character d for weekday d (0 Sunday); '0' no run */
    uint32_t startYear;
    uint32_t startMonth;
    uint32_t startDay;
    uint32_t runHour;      /* hour of the first run of a day */
    uint32_t runMin;       /* minute of every run */
    uint32_t repeatHour;   /* hours between runs of a day; 0 once a day */
    uint32_t lastWorkHour; /* last hour in which a repeating day runs */
    char szEditDialog[VEMO_SCHED_EDIT_DIALOG_SIZE];
    char szEditForm[VEMO_SCHED_EDIT_FORM_SIZE];
    int32_t simpleEditForm;
    int32_t listable;
    int32_t canEditName;
    int32_t canEditOwner;
    int32_t canRunAppSameTime;
    int32_t canRunTaskSameTime;
    int32_t canRunFromUI;
    int32_t canDeleteFromUI;
    int32_t canEditFromUI;
    char szApp[VEMO_SCHED_APP_SIZE];
    char szAppName[VEMO_SCHED_APP_NAME_SIZE]; /* "#section:key#" */
    char szAppArgs[VEMO_SCHED_APP_ARGS_SIZE];
    char szAction[VEMO_SCHED_ACTION_SIZE];
    char szCmd[VEMO_SCHED_CMD_SIZE];
} VEMO_SCHED_TASK;

/* Releasing. VEMOSchedTaskListFree frees every task from the head on and
 * leaves the head NULL (a NULL head address does nothing). */
int VEMOSchedTaskFree(VEMO_SCHED_TASK *pTask);
void VEMOSchedTaskListFree(VEMO_SCHED_TASK **ppTaskList);

/* Type setters. */
int VEMOSchedTaskSetTypeOnce(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskSetTypeDaily(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskSetTypeWeekly(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskSetTypeMonthly(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskSetTypeYearly(VEMO_SCHED_TASK *pTask);

/* State and flag setters: 1 when the value is exactly 1, else 0. */
int VEMOSchedTaskSetEnabled(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetListable(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanEditName(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanEditOwner(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetSimpleEditForm(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanRunAppSameTime(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanRunTaskSameTime(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanRunFromUI(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanDeleteFromUI(VEMO_SCHED_TASK *pTask, int value);
int VEMOSchedTaskSetCanEditFromUI(VEMO_SCHED_TASK *pTask, int value);

/* Number setters (no range check). */
int VEMOSchedTaskSetOwner(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetStartYear(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetStartMonth(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetStartDay(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetRunHour(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetRunMin(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetRepeatHour(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetLastWorkHour(VEMO_SCHED_TASK *pTask, uint32_t value);
int VEMOSchedTaskSetID(VEMO_SCHED_TASK *pTask, int32_t value);
int VEMOSchedTaskSetBackend(VEMO_SCHED_TASK *pTask, int32_t value);

/* Text setters, cut to the field. */
int VEMOSchedTaskSetEditDialog(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetEditForm(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetName(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetAppArgs(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetAppName(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetApp(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetWeek(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetCmd(VEMO_SCHED_TASK *pTask, const char *szVal);
int VEMOSchedTaskSetAction(VEMO_SCHED_TASK *pTask, const char *szVal);

/* Yes/no getters: 1 or 0 into *pVal. */
int VEMOSchedTaskIsOnce(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskIsDaily(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskIsWeekly(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskIsMonthly(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskIsYearly(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskIsNew(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetEnabled(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetListable(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanEditName(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanEditOwner(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetSimpleEditForm(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanRunAppSameTime(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanRunTaskSameTime(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanRunFromUI(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanDeleteFromUI(int *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCanEditFromUI(int *pVal, const VEMO_SCHED_TASK *pTask);

/* Number getters. */
int VEMOSchedTaskGetOwner(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetStartYear(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetStartMonth(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetStartDay(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetRunHour(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetRunMin(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetRepeatHour(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetLastWorkHour(uint32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetID(int32_t *pVal, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetBackend(int32_t *pVal, const VEMO_SCHED_TASK *pTask);

/* Text getters, cut to cbBuf bytes with the NUL. */
int VEMOSchedTaskGetName(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetAppArgs(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetAppName(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetEditForm(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetEditDialog(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetApp(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetWeek(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetCmd(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetAction(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetNextTriggerTime(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask);

/* Value/name lists of the state and the type, ended by {-1, NULL}. */
typedef struct {
    int value;
    const char *name;
} VEMO_SCHED_ENUM;

extern const VEMO_SCHED_ENUM VEMOSchedStateList[]; /* "disabled", "enabled", "NotExisted" */
extern const VEMO_SCHED_ENUM VEMOSchedTypeList[];  /* "once", "daily", "weekly", "monthly", "yearly" */

/* The name of the first pair with the value; NULL (0x2000 none, 0x0D00). */
const char *VEMOSchedEnumToName(const VEMO_SCHED_ENUM *enum_list, int value);
/* The value of the first pair named exactly szName; -1 (0x2000 none, 0x0D00). */
int VEMOSchedEnumFromName(const VEMO_SCHED_ENUM *enum_list, const char *szName);

/* Converters and comparators of the stored form. The field is an int32_t
 * (Long) or a uint32_t (ULong). To: 0, or -1. From: Long always 0 (trailing
 * text ignored); ULong -1 with 0x4000 when text follows the number (the
 * number is stored). Compare: -1, 0 or 1. */
int LongToHashStr(const void *private_data, char *str, size_t cbStr);
int LongFromHashStr(void *private_data, const char *str);
int ULongToHashStr(const void *private_data, char *str, size_t cbStr);
int ULongFromHashStr(void *private_data, const char *str);
int LongCompare(const void *pVal1, const void *pVal2);
int ULongCompare(const void *pVal1, const void *pVal2);

/* The stored form: 29 key/value pairs (every field but the back end and the
 * next trigger time), state and type by name, the command in Base64,
 * newlines of every value as blanks. ToHash replaces the content of *ppHash
 * (which may move); FromHash sets every stored field of the task. 0, or -1. */
int VEMOSchedTaskToHash(SzHash **ppHash, const VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskFromHash(VEMO_SCHED_TASK *pTask, const SzHash *pHash);

/* Number of rows of the parameter table that the sort and compare take. */
#define VEMO_SCHED_PARM_COUNT 31

/* Sorts a task list in place by a row of the parameter table, named by its
 * key or by its number; order 1 ascending, any other descending. 0, or -1. */
int VEMOSchedTaskListSort(VEMO_SCHED_TASK **pTaskList, const char *szKey, int order);
int VEMOSchedTaskListSortByIndex(VEMO_SCHED_TASK **pTaskList, int row, int order);
/* Negative, 0 or positive as task1's field of the row is below, equal to or
 * above task2's; -1 for a bad argument. */
int VEMOSchedTaskCompare(const VEMO_SCHED_TASK *pTask1, const VEMO_SCHED_TASK *pTask2, int row);

/* A local date and time. */
typedef struct {
    int year;    /* full year */
    int month;   /* 1 to 12 */
    int day;     /* day of the month */
    int weekday; /* 0 Sunday to 6 Saturday */
    int hour;
    int minute;
} VEMO_SCHED_DATE;

/* Now, in local time. 0, or -1 (0x2A00). */
int VEMOSchedDateNow(VEMO_SCHED_DATE *pDate);
/* -1, 0 or 1 by year, month and day (unsigned); -1 for a missing argument. */
int VEMOSchedDateCompare(const VEMO_SCHED_DATE *pDate1, const VEMO_SCHED_DATE *pDate2);
/* Brings every field into range in local time and fills the weekday. 0, or -1. */
int VEMOSchedDateNormalize(VEMO_SCHED_DATE *pDate);
/* Writes the task's next trigger time ("%04u-%02u-%02u %02u:%02u" or "N/A"). 0, or -1. */
int VEMOSchedTaskNextTriggerSet(VEMO_SCHED_TASK *pTask);
/* "YYYY/M/D" (8 to 10 characters) into year, month and day; 0, or -1 (0x4000). */
int VEMOSchedDateParse(const char *szDateOrg, VEMO_SCHED_DATE *pDate);
/* "H:MM" (3 to 5 characters) into hour and minute; 0, or -1 (0x4000). */
int VEMOSchedTimeParse(const char *szTimeOrg, VEMO_SCHED_DATE *pDate);

/* The names of the positions of the first `count` characters of `bits` that
 * are not '0', joined by ","; NULL when an argument is missing or bits is
 * shorter than count. A buffer of 4096 bytes of its own, overwritten by the
 * next call. */
char *VEMOSchedBitsToNames(const char *bits, const char *const *names, unsigned count);
/* `count` characters '0'/'1', '1' where a comma-separated item of szList
 * names names[k] (letter case ignored); NULL for a missing argument, a count
 * not within 1 to 4095 or a list without items. Its own 4096-byte buffer. */
char *VEMOSchedNamesToBits(const char *szList, const char *const *names, int count);
/* Seeds the C library's random generator once per process. */
void VEMOSchedRandomSeed(void);

/* ---- Back ends and task operations ------------------------------------ */

/* Outcome of running a task at once. */
typedef enum {
    VEMO_SCHED_RUN_STATUS_DONE = 3,        /* the command exited with 0 */
    VEMO_SCHED_RUN_STATUS_NOT_STARTED = 4, /* the shell could not be started */
    VEMO_SCHED_RUN_STATUS_SIGNALED = 6,    /* ended by a signal (comment: its number) */
    VEMO_SCHED_RUN_STATUS_FAILED = 7,      /* a non-zero exit (comment: the code) */
} VEMO_SCHED_RUN_STATUS;

/* Keeps a task when it returns non-zero. */
typedef int (*VEMO_SCHED_TASK_FILTER)(const VEMO_SCHED_TASK *pTask);

/* One row of the back-end table. An empty slot: the back end does not offer
 * the operation. */
typedef struct {
    int32_t id;
    const char *szName;
    int (*sync)(void);
    int (*create)(VEMO_SCHED_TASK *pTask);
    int (*edit)(VEMO_SCHED_TASK *pTask);
    int (*del)(long id);
    int (*get_default)(VEMO_SCHED_TASK *pTask);
    int (*is_own_id)(long id);
    int (*get_by_id)(long id, VEMO_SCHED_TASK *pTask);
    int (*run)(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);
    int (*list)(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter);
} VEMO_SCHED_BACKEND;

#define VEMO_SCHED_BACKEND_MAX 16

/* A zeroed task of the schedule back end filled with its defaults; NULL
 * (0x0200, or the code of the failing step). Freed with VEMOSchedTaskFree. */
VEMO_SCHED_TASK *VEMOSchedTaskAlloc(void);
/* Creates the task when its id is -1 (the new id is then in the task), else
 * edits it. 0, or -1. */
int VEMOSchedTaskSave(VEMO_SCHED_TASK *pTask);
/* Id -1: the defaults of the task's back end; else the stored task of the
 * id. 0, or -1. */
int VEMOSchedTaskLoad(int32_t id, VEMO_SCHED_TASK *pTask);
/* Through the back end named by the task's backend field; the back end's
 * result, or -1 (0x2000: no such back end). */
int VEMOSchedTaskCreate(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskEdit(VEMO_SCHED_TASK *pTask);
int VEMOSchedTaskGetDefault(VEMO_SCHED_TASK *pTask);
/* The stored task of the id from whichever back end has it; 0, or -1
 * (0x2000: none has it). */
int VEMOSchedTaskGetByID(int32_t id, VEMO_SCHED_TASK *pTask);
/* Fills the process's back-end table once; 0, or -1. */
int VEMOSchedBackendInit(void);

/* A task plug-in event of the module "task_scheduler": the handle first. */
typedef struct {
    PLUGIN_HANDLE handle;
    int result;
    VEMO_SCHED_TASK *pOldTask;
    VEMO_SCHED_TASK *pNewTask;
} VEMO_SCHED_PLUGIN_EVENT;

int VEMOSchedTaskPluginInit(VEMO_SCHED_PLUGIN_EVENT *pEvent, const char *szEvent, VEMO_SCHED_TASK *pOldTask,
                            VEMO_SCHED_TASK *pNewTask);
int VEMOSchedTaskPluginRun(PLUGIN_ACTION action, VEMO_SCHED_PLUGIN_EVENT *pEvent);
int VEMOSchedTaskPluginExit(VEMO_SCHED_PLUGIN_EVENT *pEvent);

#ifdef __cplusplus
}
#endif

#endif

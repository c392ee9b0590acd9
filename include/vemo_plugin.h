/* Plug-in scripts: outside scripts that take part in an SDK operation.
 *
 * Scripts live in /usr/libexec/<event> and /usr/local/libexec/<event>. When
 * an operation initialises its handle, each regular file there is asked its
 * interface version with "--sdk-mod-ver" (2 seconds at most); a script whose
 * major version equals the module's and whose minor version is not above the
 * module's is accepted. The accepted scripts run with "--pre" before the
 * operation and with "--post" after it, each for at most 2 seconds, with the
 * handle's named arguments as their only environment besides PATH.
 *
 * Calling order: plugin_init; plugin_set_arg / plugin_set_arg_int;
 * plugin_action(PLUGIN_PRE); the operation; plugin_set_arg("RESULT", ...);
 * plugin_action(PLUGIN_POST); plugin_exit, which is also called after a
 * failed plugin_init.
 *
 * None of these functions changes the caller's error state: failures show in
 * the return values and in syslog only.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the scripts run in a child,
 * so the caller's environment is left as it is. */
#ifndef VEMO_PLUGIN_H
#define VEMO_PLUGIN_H

#include "vlibc_mresult.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The handle. Callers embed it as the first member of their own event record
 * and pass the record (or the handle) wherever a handle is expected. The list
 * and the table belong to the handle and are freed by plugin_exit; the record
 * itself belongs to the caller. */
typedef struct {
    int initialised;     /* 1 after a successful plugin_init, else 0 */
    SzList *pScriptList; /* full paths of the accepted scripts, in accepted order */
    SzHash *pArgTable;   /* argument name -> text value */
} PLUGIN_HANDLE;

/* The phase that plugin_action runs. */
typedef enum {
    PLUGIN_PRE = 4, /* the scripts get "--pre" */
    PLUGIN_POST = 5 /* the scripts get "--post" */
} PLUGIN_ACTION;

/* One row of the module version table: the version of a module's plug-in
 * interface. The table ends with a row without a name. */
typedef struct {
    const char *szModule;
    int major;
    int minor;
} PLUGIN_MODULE;

/* Clears the handle, allocates its list and table, checks the module
 * ("share", "user", "service", "net", "group", "task_scheduler", "dirsvs")
 * and collects the accepted scripts of the event. 0, or -1. */
int plugin_init(const char *szModule, const char *szEvent, void *pHandle);

/* Sets one argument, replacing an earlier value of the same name. 0, or -1
 * for a missing handle, table, name or value, an empty name, or a table that
 * cannot take the entry. */
int plugin_set_arg(void *pHandle, const char *szName, const char *szValue);

/* plugin_set_arg with the value formatted "%d". */
int plugin_set_arg_int(void *pHandle, const char *szName, int value);

/* Runs every accepted script with the phase's argument, one after the other.
 * A handle that is not initialised runs nothing and gives 0. 0, or -1 when
 * the scripts could not be run at all. */
int plugin_action(PLUGIN_ACTION action, void *pHandle);

/* Frees the list and the table and clears the handle, so it can be passed to
 * plugin_action (which then runs nothing) and to plugin_exit again. 0, or -1
 * for a NULL handle. */
int plugin_exit(void *pHandle);

#ifdef __cplusplus
}
#endif

#endif

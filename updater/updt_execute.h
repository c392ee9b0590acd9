// Running a fixed command text of a migration step through the shell.
#ifndef VEMO_UPDATER_UPDT_EXECUTE_H
#define VEMO_UPDATER_UPDT_EXECUTE_H

#ifdef __cplusplus
extern "C" {
#endif

// Runs `szCmd` with system() and demands that it exits normally with
// status 0. 0, or -1 (no text, no shell, another status, or a signal).
// Only for texts without user-chosen parts: those run from argument lists.
int UPDTExecute(const char *szCmd);

#ifdef __cplusplus
}
#endif

#endif

// The configuration migration: two static tables of migration steps (one
// keyed by the old build, one by the boot event), the runner that walks a
// table for one old build and one event, and the reader of the old build's
// version file.
#ifndef VEMO_UPDATER_CONFIG_UPDATE_H
#define VEMO_UPDATER_CONFIG_UPDATE_H

#ifdef __cplusplus
extern "C" {
#endif

// The point of the boot a step belongs to, with its name on the command line.
typedef enum {
    CONFIG_UPDATE_BEFORE_NETWORK_START = 1,   // "before_network_start"
    CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE = 2,  // "before_space_assemble"
    CONFIG_UPDATE_BEFORE_RAZOR_START = 3,     // "before_razor_start"
    CONFIG_UPDATE_BEFORE_SERVICE_START = 4,   // "before_service_start"
    CONFIG_UPDATE_ALL = 5                     // "all": every event at once
} ConfigUpdateEvent;

// A migration step: below 0 failed, anything else succeeded.
typedef int (*ConfigUpdateStepFn)(void);

// One table row. `build` is the last old build that still needs the step
// (0: every old build). A table ends at the first row without `fn`.
typedef struct {
    unsigned int build;
    ConfigUpdateStepFn fn;
    ConfigUpdateEvent event;
} ConfigUpdateStep;

// The system being upgraded; caller storage.
typedef struct {
    int build;     // buildnumber of the old version file
    int smallfix;  // smallfixnumber, -1 when the file has none
    int event;     // the requested ConfigUpdateEvent
} ConfigUpdateOrgInfo;

// The path of the running system's version file.
#define CONFIG_UPDATE_SYSTEM_VERSION_FILE "/etc.defaults/VERSION"

// The build step table (39 rows) and the event step table (9 rows), each
// followed by its end row {0, NULL, 5}.
extern const ConfigUpdateStep gConfigUpdateBuildSteps[];
extern const ConfigUpdateStep gConfigUpdateEventSteps[];

// Runs every row of `pTable` that applies to the old build and the event,
// in table order, also after a failure. 0 when every row run succeeded,
// else -1.
int ConfigUpdateRunSteps(unsigned int build, ConfigUpdateEvent event, const ConfigUpdateStep *pTable);

// Fills `pInfo` from the old build's version file and the event name. 0,
// or -1 (bad arguments, unknown event name, missing or bad build number).
int ConfigUpdateGetOrgInfo(const char *szVersionFile, const char *szEvent, ConfigUpdateOrgInfo *pInfo);

#ifdef __cplusplus
}
#endif

#endif

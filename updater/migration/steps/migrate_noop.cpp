// MigrateNoop: the step of an event that needs no change; it succeeds.
#include "updater/migration/config_update_steps.h"

extern "C" int MigrateNoop(void) { return 0; }

// UpdateRemoveSmbMaxProtocol: the build-table name of
// MigrateRemoveSmbMaxProtocol.
#include "updater/migration/config_update_steps.h"

extern "C" int UpdateRemoveSmbMaxProtocol(void) { return MigrateRemoveSmbMaxProtocol(); }

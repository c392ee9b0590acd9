// VEMOScheduleRemove: removes the line of a command and tells crond.
#include "vemo_crontab.h"

extern "C" int VEMOScheduleRemove(const char *szCommand) { return crontab_update_crontab(szCommand, nullptr, 1); }

// VEMOScheduleRemoveNoHup: removes the line of a command, crond untold.
#include "vemo_crontab.h"

extern "C" int VEMOScheduleRemoveNoHup(const char *szCommand) { return crontab_update_crontab(szCommand, nullptr, 0); }

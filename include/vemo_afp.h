/* AFP: its settings (vemo_afp_settings.h) and the Time Machine share
 * (vemo_afp_time_machine.h). */
#ifndef VEMO_AFP_H
#define VEMO_AFP_H

#include "vemo_afp_settings.h"
#include "vemo_afp_time_machine.h"

#endif

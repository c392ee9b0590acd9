// afputil_is_running: not built yet. Until the AFP settings land, the box
// acts as one whose AFP server does not run.
#include "vemo_afp.h"

extern "C" int afputil_is_running(void) { return 0; }

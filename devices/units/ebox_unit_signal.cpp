// A unit is never locked as a whole: each chip operation gives back its own
// host's semaphore.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_signal(EBOX_HANDLE *)
{
    VEMO_LOG("This function should not be called!!!.");
    return 1;
}

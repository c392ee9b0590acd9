// VEMOEAUpgrade: placeholder until the old-layout conversion is built.
#include "private/vemo_log.h"
#include "vemo_ea.h"

extern "C" int VEMOEAUpgrade(const char *, const char *)
{
    return 2;  // nothing to convert
}

// VEMOSchedRandomSeed: seeds the C library's random generator once per process.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "vemo_sched.h"

namespace {
bool g_seeded = false;
}

extern "C" void VEMOSchedRandomSeed(void)
{
    if (g_seeded) return;
    srand(static_cast<unsigned>(time(nullptr)) + static_cast<unsigned>(getpid()));
    g_seeded = true;
}

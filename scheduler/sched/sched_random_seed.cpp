// VEMOSchedRandomSeed: seeds the C library's random generator once per process.
#include <stdlib.h>
#include <unistd.h>

#include "private/vemo_clock.h"
#include "vemo_sched.h"

namespace {
bool g_seeded = false;
}

extern "C" void VEMOSchedRandomSeed(void)
{
    if (g_seeded) return;
    srand(static_cast<unsigned>(vemo::NowSeconds()) + static_cast<unsigned>(getpid()));
    g_seeded = true;
}

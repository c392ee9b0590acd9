// virtual_space_layer_unlock: releases the lock of the layer status file.
#include <sys/file.h>

#include "vemo_vspace_table.h"

extern "C" void virtual_space_layer_unlock(FILE **ppHolder)
{
    if (!ppHolder || !*ppHolder) return;
    if (flock(fileno(*ppHolder), LOCK_UN) != 0) VEMO_LOG("failed to unlock, errno=%m");
    fclose(*ppHolder);
    *ppHolder = nullptr;
}
